#!/usr/bin/env bash
# Builds and runs the whole test suite (CI runs it on a fresh machine through .ci/run). Three
# builds, each with only what its stages need:
#   gcc    programs and tests with gcc; the whole suite.
#   tsan   programs and tests with gcc and ThreadSanitizer; the whole suite.
#   clang  programs, tests, benchmarks and fuzz targets with clang (warnings are errors there too),
#          AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage; the whole suite,
#          then every fuzz target for KAVULO_FUZZ_SECONDS (default 10) on its seeds.
# The sanitizer builds are optimised a little (-O1), and every build keeps line tables only: that
# is what traces and sanitizer reports read, at half the compile time of full debug information.
# KAVULO_SKIP_SANITIZERS=1 runs the gcc stage only. Each step prints its wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Wall time and the CPU time of everything the step ran: on a shared machine the CPU time is
# what says how long the step takes on cores of its own.
# The stages' wall times are said again at the end, pass or fail, where a shortened log keeps them.
stages=()
trap 'echo "test.sh: stage times: ${stages[*]:-none} (total $SECONDS s)"' EXIT
timed() {
  local TIMEFORMAT="test.sh: $1 took %0R s (CPU %0U s user, %0S s system)" name=$1 start=$SECONDS rc=0
  shift
  time "$@" || rc=$?
  stages+=("$name $((SECONDS - start)) s;")
  return $rc
}
# The build type and its compile flags, for C and C++.
flags() { echo "-DCMAKE_BUILD_TYPE=$1;-DCMAKE_C_FLAGS_${1^^}=$2;-DCMAKE_CXX_FLAGS_${1^^}=$2"; }
# A test that fails fails the suite: tests wait on conditions, not on time. Two tests a core: half
# of a test's time is waiting on its child processes, displays and devices.
suite() { (cd "$1" && ctest --output-on-failure -j "$((2 * jobs))"); }

timed "dependencies and checks" bash -c 'scripts/install-deps.sh && scripts/check-layers.sh && scripts/check-format.sh'

IFS=';' read -ra type <<<"$(flags RelWithDebInfo "-O2 -g1 -DNDEBUG")"
timed "gcc build" scripts/build.sh build "${type[@]}" -DKAVULO_BENCH=OFF
timed "gcc tests" suite build
[ "${KAVULO_SKIP_SANITIZERS:-0}" = 1 ] && exit 0

IFS=';' read -ra type <<<"$(flags Debug "-O1 -g1")"
timed "tsan build" scripts/build.sh build-tsan "${type[@]}" -DKAVULO_TSAN=ON -DKAVULO_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" timed "tsan tests" suite build-tsan

IFS=';' read -ra type <<<"$(flags Debug "-O1 -gline-tables-only")"
CC=clang CXX=clang++ timed "clang build" scripts/build.sh build-clang "${type[@]}" -DKAVULO_SANITIZE=ON \
  -DKAVULO_FUZZ=ON -DKAVULO_BENCH=ON
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
  timed "clang tests" suite build-clang
KAVULO_FUZZ_BUILD=build-clang timed "fuzzing" scripts/fuzz.sh "${KAVULO_FUZZ_SECONDS:-10}"
