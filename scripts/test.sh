#!/usr/bin/env bash
# Builds and runs the whole test suite: a normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer in a second build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")
if [ "${KAVULO_SKIP_SANITIZERS:-0}" != 1 ]; then
  scripts/build.sh build-asan -DKAVULO_SANITIZE=ON -DKAVULO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
fi
