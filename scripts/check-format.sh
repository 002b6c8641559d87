#!/usr/bin/env bash
# Fails when a C or C++ source is not in the style of .clang-format. The kernel C layer of the
# mouse filter keeps its own style. scripts/check-format.sh --fix formats in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' | grep -v '^driver/moufiltr/moufiltr_wdm.c$')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files in style"
