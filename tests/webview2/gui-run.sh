#!/usr/bin/env bash
# gui-run.sh STATE_DIR --start              starts a virtual display and a Wine prefix on it
# gui-run.sh STATE_DIR --stop               stops both
# gui-run.sh STATE_DIR PROGRAM.exe [ARGS]   runs a Windows program on them
#
# The Windows window's tests need a display, and Wine binds its desktop to the display of the
# first program that makes a window; so these tests share one Xvfb and one prefix of their own
# (STATE_DIR/prefix), set up once, rather than a display per test.
set -euo pipefail
state=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/toolchains/wine-run.sh
prefix=$state/prefix
mkdir -p "$state"

case "${1:-}" in
  --start)
    "$0" "$state" --stop
    display=90
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
      display=$((display + 1))
    done
    # Started apart from this script's output, so that CTest does not wait for it.
    setsid Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    echo ":$display" >"$state/display"
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$display" ] && break
      sleep 0.1
    done
    DISPLAY=":$display" "$wine_run" "$prefix" --start
    ;;
  --stop)
    if [ -f "$state/display" ]; then
      DISPLAY=$(cat "$state/display") "$wine_run" "$prefix" --stop || true
    fi
    if [ -f "$state/xvfb.pid" ]; then
      kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
      rm -f "$state/xvfb.pid"
    fi
    rm -f "$state/display"
    ;;
  *)
    DISPLAY=$(cat "$state/display")
    export DISPLAY
    exec "$wine_run" "$prefix" "$@"
    ;;
esac
