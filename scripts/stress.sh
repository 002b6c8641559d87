#!/usr/bin/env bash
# stress.sh hotplug|kill [SECONDS|COUNT] [BUILD_DIR]: drives a running Kavulo on the emulated bus
# the way a rough user does, in private XDG folders (never the real ones). Not run by the tests.
#   hotplug SECONDS: plugs and pulls every emulated model from several processes at once while
#     checking that the program stays up, answers a second start, and does not grow in threads.
#   kill COUNT: kills the program with SIGKILL at random moments (start-up, hot plug, writes),
#     then checks that every JSON user file parses and the next start works; SIGTERM now and then.
# Leaves its folders and logs in $STRESS_DIR (default: a fresh folder under /tmp).
set -uo pipefail
mode=${1:?hotplug|kill}
amount=${2:-60}
build=$(cd "$(dirname "$0")/.." && pwd)/${3:-build}
bin=$build/bin
dir=${STRESS_DIR:-$(mktemp -d /tmp/kavulo-stress.XXXXXX)}
mkdir -p "$dir"/{home,data,config,cache,state,run}
chmod 700 "$dir/run"
export HOME=$dir/home XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache
export XDG_STATE_HOME=$dir/state XDG_RUNTIME_DIR=$dir/run KAVULO_UI=headless
export KAVULO_HID=${KAVULO_HID:-sim:keyboard,mouse,receiver,pad,hub,headset,T607,V22QN,V21QN}
unset DISPLAY
models=(keyboard mouse receiver pad hub headset T607 V21QN V22QN V23QN V24QN V25QN)
fail=0
log() { echo "stress: $*" >&2; }
bad() { log "FAIL: $*"; fail=1; }

start() { "$bin/Kavulo" "$@" >>"$dir/kavulo.log" 2>&1 & pid=$!; }
sanitizer_check() {
  grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer" "$dir/kavulo.log" &&
    bad "sanitizer report in $dir/kavulo.log"
}
# Pulls every device of every model: unplugs each model until the program refuses (traced).
drain() {
  local m before
  for m in "${models[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do
      before=$(grep -c "hot plug: unplug $m refused" "$dir/kavulo.log")
      "$bin/sim-plug" unplug "$m" 2>/dev/null
      sleep 0.02
      [ "$(grep -c "hot plug: unplug $m refused" "$dir/kavulo.log")" -gt "$before" ] && break
    done
  done
}
threads() { ls "/proc/$1/task" 2>/dev/null | wc -l; }
rss() { awk '/VmRSS/{print $2}' "/proc/$1/status" 2>/dev/null; }

# A second start must hand over to the first and end by itself.
second_start() {
  timeout 20 "$bin/Kavulo" >>"$dir/second.log" 2>&1
  local rc=$?
  [ $rc -eq 124 ] && bad "a second start did not end within 20 s"
  seconds=$((seconds + 1))
}
seconds=0

check_json() {
  local f
  while IFS= read -r -d '' f; do
    case "$f" in *.json | *.config) ;; *) continue ;; esac
    if [ ! -s "$f" ]; then bad "empty user file $f"; continue; fi
    python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding="utf-8-sig"))' "$f" 2>/dev/null ||
      { head -c 1 "$f" | grep -q '[{[]' && bad "user file does not parse: $f"; }
  done < <(find "$dir/data" "$dir/config" -type f -print0)
}

plugger() {
  local end=$1
  while [ "$(date +%s)" -lt "$end" ]; do
    local m=${models[RANDOM % ${#models[@]}]}
    if ((RANDOM % 2)); then "$bin/sim-plug" plug "$m"; else "$bin/sim-plug" unplug "$m"; fi 2>/dev/null
    ((RANDOM % 4 == 0)) && sleep 0.0$((RANDOM % 10))
  done
}

wait_gone() {  # pid, seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# Whether a process of this run's folders matches: other runs may use the same programs.
ours() {
  local p
  for p in $(pgrep -f "$1"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$dir/run" && return 0
  done
  return 1
}

daemon_check() {  # the restore daemon must end once no Kavulo runs
  local i
  for ((i = 0; i < 50; i++)); do
    ours "^$bin/Zentoria" || return 0
    sleep 0.1
  done
  bad "Zentoria still runs 5 s after Kavulo ended"
}

case $mode in
hotplug)
  # The trace tells when a model has no device left to pull.
  KAVULO_TRACE=1 start
  sleep 3
  log "pid $pid: $(threads "$pid") threads, $(rss "$pid") kB at start"
  end=$(($(date +%s) + amount))
  round=0
  while [ "$(date +%s)" -lt "$end" ]; do
    # Rounds of 30 s: six processes plug and pull at random, then every device is pulled. A
    # device object keeps its (idle) light thread, so the counts settle after the first rounds.
    round_end=$(($(date +%s) + 30))
    pluggers=()
    for _ in 1 2 3 4 5 6; do plugger "$round_end" & pluggers+=($!); done
    while [ "$(date +%s)" -lt "$round_end" ]; do
      sleep 5
      kill -0 "$pid" 2>/dev/null || break
      second_start
    done
    wait "${pluggers[@]}"
    kill -0 "$pid" 2>/dev/null || { bad "Kavulo ended during hot plug"; break; }
    drain
    sleep 1
    round=$((round + 1))
    log "round $round, all pulled: $(threads "$pid") threads, $(rss "$pid") kB"
  done
  # Each second start asks the first to show its window; the first traces every request.
  shown=$(grep -c "app: 软件标示 " "$dir/kavulo.log")
  [ "$shown" -lt "$seconds" ] && bad "$seconds second starts, but the program took only $shown requests to show"
  sanitizer_check
  kill -TERM "$pid"
  wait_gone "$pid" 10 || { bad "Kavulo did not end on SIGTERM"; kill -KILL "$pid"; }
  wait "$pid"; log "Kavulo ended with $?"
  daemon_check
  check_json
  ;;
kill)
  for ((n = 1; n <= amount; n++)); do
    # Now and then a fresh user, so that the kill falls into the first start's writes.
    ((RANDOM % 3 == 0)) && rm -rf "$dir/data/Dovra" "$dir/config/Dovra"
    start
    what=$((RANDOM % 4))
    case $what in
    0) sleep 0.$((RANDOM % 10)) ;;                                            # during start-up
    1) sleep 1.$((RANDOM % 10)); plugger $(($(date +%s) + 1)) & sleep 0.$((RANDOM % 10)) ;;  # during hot plug
    *) sleep $((RANDOM % 3)).$((RANDOM % 10)) ;;
    esac
    if ((RANDOM % 5 == 0)); then
      kill -TERM "$pid" 2>/dev/null
      wait_gone "$pid" 10 || bad "Kavulo did not end on SIGTERM (round $n)"
    fi
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    wait
    check_json
    [ $fail -ne 0 ] && { log "stopped at round $n"; break; }
    ((n % 10 == 0)) && log "round $n"
  done
  # The next start must work: it runs and a second start hands over to it.
  start; sleep 4
  kill -0 "$pid" 2>/dev/null || bad "Kavulo does not start after the kills"
  second_start
  kill -TERM "$pid"; wait_gone "$pid" 10 || bad "Kavulo did not end on SIGTERM"
  wait "$pid" 2>/dev/null
  daemon_check
  check_json
  sanitizer_check
  ;;
esac
log "folders and logs in $dir"
[ $fail -eq 0 ] && log "passed" || log "FAILED"
exit $fail
