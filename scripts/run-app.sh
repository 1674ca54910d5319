#!/usr/bin/env bash
# Sets up and builds only what the window needs (the page and the program, not the test
# suites), then opens the program's window (under a virtual display when there is no
# display to open it on). With nothing changed since the last start, it starts at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" tallowin
app=${TALLOWIN_BUILD_DIR:-$root/build}/tallowin
if [ ! -x "$app" ]; then
  echo "The window is not there yet: the program has not been built." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app"
fi
exec "$app"
