#!/usr/bin/env bash
# Sets everything up, then runs every suite (C++, page unit, end-to-end, window) through CTest:
# the Linux build's and, under Wine, the Windows build's (scripts/build-windows.sh). Each
# stage's time is said as it ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
echo "test.sh: set-up and the Linux build took ${SECONDS} s"
started=$SECONDS
"$root/scripts/build-windows.sh"
echo "test.sh: the Windows build took $((SECONDS - started)) s"
build=${TALLOWIN_BUILD_DIR:-$root/build}
cd "$build"
started=$SECONDS
status=0
ctest --output-on-failure --timeout 900 "$@" || status=$?
if [ "$status" -ne 0 ]; then
  # A long run's log is read from both ends: say again, last, how each failed suite ended.
  "$root/scripts/failed-tails.sh" Testing/Temporary/LastTest.log Testing/Temporary/LastTestsFailed.log || true
fi
echo "test.sh: the CTest run took $((SECONDS - started)) s, ${SECONDS} s in all"
exit "$status"
