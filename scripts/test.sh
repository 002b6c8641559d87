#!/usr/bin/env bash
# Builds and runs the whole test suite: a normal build; the tests labelled "tsan" (threads that
# share a device channel) under ThreadSanitizer; then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer; the tree built with clang too (warnings are
# errors there as well); and every fuzz target for a few seconds on its seeds.
# KAVULO_SKIP_SANITIZERS=1 runs the first only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
scripts/check-layers.sh
scripts/check-format.sh
scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")
[ "${KAVULO_SKIP_SANITIZERS:-0}" = 1 ] && exit 0

cmake -S . -B build-tsan -G Ninja -DKAVULO_TSAN=ON -DKAVULO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j "$jobs" --target kavulo_tsan_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L tsan -j "$jobs")

scripts/build.sh build-asan -DKAVULO_SANITIZE=ON -DKAVULO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

CC=clang CXX=clang++ scripts/build.sh build-clang -DKAVULO_BENCH=ON
scripts/fuzz.sh "${KAVULO_FUZZ_SECONDS:-10}"
