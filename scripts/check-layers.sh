#!/usr/bin/env bash
# Fails when a source file includes a folder that the layer order does not allow: a folder may
# include itself and the folders before it in cmake/layers.txt. Tests, benchmarks and the
# programs sit on top and may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."
# One awk over every include line: a shell loop forking per include took minutes on a busy machine.
LAYERS=$(grep -v '^#' cmake/layers.txt | sed '/^[[:space:]]*$/d') || true
export LAYERS
git ls-files -co --exclude-standard -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' |
  { xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' || true; } |
  awk '
    BEGIN { n = split(ENVIRON["LAYERS"], layer, "\n") }
    # The layer a path belongs to: the longest layer that is a prefix of it.
    function layer_of(path,   i, best) {
      best = ""
      for (i = 1; i <= n; i++)
        if (index(path, layer[i] "/") == 1 && length(layer[i]) > length(best)) best = layer[i]
      return best
    }
    function index_of(name,   i) {
      for (i = 1; i <= n; i++) if (layer[i] == name) return i
      return 0
    }
    {
      colon = index($0, ":")
      file = substr($0, 1, colon - 1)
      own = layer_of(file)
      if (own == "") next
      inc = substr($0, colon + 1)
      sub(/^[ \t\r\f\v]*#[ \t\r\f\v]*include[ \t\r\f\v]+"/, "", inc)
      inc = substr(inc, 1, index(inc, "\"") - 1)
      target = layer_of(inc)
      if (target != "" && index_of(target) > index_of(own)) {
        print "layer check: " file " includes " inc " (" own " may not use " target ")" > "/dev/stderr"
        bad = 1
      }
    }
    END {
      if (bad) exit 1
      print "layer check: every include follows the layer order"
    }'
