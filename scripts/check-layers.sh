#!/usr/bin/env bash
# Fails when a source file includes a folder that the layer order does not allow: a folder may
# include itself and the folders before it in cmake/layers.txt. Tests, benchmarks and the
# programs sit on top and may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t LAYERS < <(grep -v '^#' cmake/layers.txt | sed '/^[[:space:]]*$/d')
index_of() {
  local i
  for i in "${!LAYERS[@]}"; do [ "${LAYERS[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
# The layer a path belongs to: the longest entry of LAYERS that is a prefix of it.
layer_of() {
  local path=$1 best="" l
  for l in "${LAYERS[@]}"; do
    case "$path" in "$l"/*) [ ${#l} -gt ${#best} ] && best=$l ;; esac
  done
  echo "$best"
}
status=0
while IFS= read -r file; do
  own=$(layer_of "$file")
  [ -n "$own" ] || continue
  own_i=$(index_of "$own")
  while IFS= read -r inc; do
    target=$(layer_of "$inc")
    [ -n "$target" ] || continue
    if [ "$(index_of "$target")" -gt "$own_i" ]; then
      echo "layer check: $file includes $inc ($own may not use $target)" >&2
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp')
[ $status -eq 0 ] && echo "layer check: every include follows the layer order"
exit $status
