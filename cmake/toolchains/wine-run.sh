#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]   runs a Windows program under Wine in PREFIX
# wine-run.sh PREFIX --start                 sets PREFIX up and starts its wineserver for good
# wine-run.sh PREFIX --stop                  stops that wineserver and the programs it serves
# wine-run.sh PREFIX --prepare               only sets PREFIX up (the Windows build does it
#                                            while it compiles)
#
# The prefix is set up once (wineboot), under a lock, so parallel first runs do not race.
# The wineserver and Wine's own helper processes (services, plugplay, ...) live longer than the
# program: they are started here with their output sent away, so none of them holds the output
# pipe of whoever runs the program (CTest would wait for them to exit). Without --start, a
# wineserver that is needed is started to stop by itself 30 seconds after its last program.
set -euo pipefail
export WINEPREFIX=$(realpath -m "$1")
shift
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko set-up prompts, no menu entries written for the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

log=$WINEPREFIX.log

prepare_prefix() {
  [ -e "$WINEPREFIX/.tallowin-ready" ] && return
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  # A first boot now and then fails at once, Wine unable to map its own libraries ("could not
  # load kernel32.dll"); it goes through when tried again on a clean prefix.
  local attempt=1
  while [ ! -e "$WINEPREFIX/.tallowin-ready" ]; do
    if wine wineboot --init </dev/null >>"$log" 2>&1 && wineserver --wait </dev/null >>"$log" 2>&1; then
      touch "$WINEPREFIX/.tallowin-ready"
    elif [ "$attempt" -lt 3 ]; then
      echo "wine-run.sh: setting up $WINEPREFIX failed (attempt $attempt); trying again" >>"$log"
      wineserver --kill </dev/null >>"$log" 2>&1 || true
      wineserver --wait </dev/null >>"$log" 2>&1 || true
      rm -rf "$WINEPREFIX"
      attempt=$((attempt + 1))
      sleep 1
    else
      echo "wine-run.sh: setting up $WINEPREFIX failed $attempt times; see $log" >&2
      exit 1
    fi
  done
  exec 9>&-
}

# Starts a wineserver (persistence as wineserver -p takes it) unless one runs for the prefix,
# then brings up Wine's helper processes, both away from this script's output.
start_server() {
  if wineserver "-p$1" </dev/null >>"$log" 2>&1; then
    wine wineboot </dev/null >>"$log" 2>&1
  fi
}

case "${1:-}" in
  --prepare)
    prepare_prefix
    ;;
  --start)
    prepare_prefix
    wineserver --kill </dev/null >>"$log" 2>&1 || true
    wineserver --wait </dev/null >>"$log" 2>&1 || true
    start_server ""
    ;;
  --stop)
    wineserver --kill </dev/null >>"$log" 2>&1 || true
    wineserver --wait </dev/null >>"$log" 2>&1 || true
    ;;
  *)
    prepare_prefix
    start_server 30
    exec wine "$@"
    ;;
esac
