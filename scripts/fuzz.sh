#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/, optimised for long runs), then runs each for SECONDS
# (default 60) on its seed inputs in tests/fuzz/corpus/<target>/. New inputs go to a scratch
# folder, so the seeds stay as they are; a crash leaves its input in BUILD/crashes/ and fails the
# run. KAVULO_FUZZ_BUILD=DIR takes the targets from a build folder configured with KAVULO_FUZZ=ON
# already (the test run's clang build) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_report_descriptor fuzz_json fuzz_profile_document fuzz_layout fuzz_ini
  fuzz_command_replies)
build=${KAVULO_FUZZ_BUILD:-build-fuzz}
if [ -z "${KAVULO_FUZZ_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKAVULO_FUZZ=ON -DKAVULO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
mkdir -p "$build/crashes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  echo "fuzz: $t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp" \
    "$build/bin/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=0 -artifact_prefix="$build/crashes/$t-" "$scratch/$t" "tests/fuzz/corpus/$t" \
    >"$scratch/$t.log" 2>&1; then
    tail -n 60 "$scratch/$t.log"
    echo "fuzz: $t failed; the input is in $build/crashes/" >&2
    status=1
  fi
done
exit $status
