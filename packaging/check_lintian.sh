#!/usr/bin/env bash
# Builds the Debian package from the build folder and runs lintian on it: no error and no
# warning, and no override (the package needs none; one added later ships as
# usr/share/lintian/overrides/tallowin with a comment saying why). Root only, as the package
# round trip is (CI).
#
#   packaging/check_lintian.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "the package test runs as root only; skipped" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/packages/tallowin_${version}_amd64.deb
[ -f "$deb" ] || { echo "no $deb; made: $(ls "$work/packages")" >&2; exit 1; }

# Every tag lintian knows up to warnings, overrides shown, so that the log tells all.
status=0
lintian --fail-on error,warning --display-level '>=warning' --show-overrides --tag-display-limit 0 \
  "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
if [ "$status" -ne 0 ] || grep -qE '^(E|W): ' "$work/lintian.log"; then
  echo "lintian found errors or warnings (status $status)" >&2
  exit 1
fi
echo "1 passed, 0 failed"
