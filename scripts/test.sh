#!/usr/bin/env bash
# Sets everything up, then runs every suite (C++, page unit, end-to-end, window) through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${TALLOWIN_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure --timeout 900 "$@"
