#!/usr/bin/env bash
# Sets everything up, then runs every suite (C++, page unit, end-to-end, window) through CTest:
# the Linux build's and, under Wine, the Windows build's (scripts/build-windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build-windows.sh"
build=${TALLOWIN_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure --timeout 900 "$@"
