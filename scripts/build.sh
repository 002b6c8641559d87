#!/usr/bin/env bash
# build.sh BUILD_DIR [cmake options...]: configures and builds everything. Configuring runs every
# time, so folders that appeared since the last build are picked up.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
