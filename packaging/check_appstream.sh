#!/usr/bin/env bash
# The AppStream metadata passes `appstreamcli validate` with no error or warning, and, once
# installed into a fresh prefix beside the desktop entry and the icons, `validate-tree`, which
# also finds the desktop entry its launchable names.
#
#   packaging/check_appstream.sh BUILD_DIR PREFIX METAINFO APP_ID
set -euo pipefail
build=$1 prefix=$2 metainfo=$3 id=$4

# Validation passes with infos only: any "E:" or "W:" line fails the test.
validate() {
  local output
  output=$(appstreamcli "$@" --no-net --explain 2>&1) || { echo "$output"; return 1; }
  echo "$output"
  if grep -qE '^(E|W):' <<<"$output"; then return 1; fi
}

[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || { echo "the metadata file is not named after $id" >&2; exit 1; }
grep -q "<id>$id</id>" "$metainfo" || { echo "the metadata's id is not $id" >&2; exit 1; }
validate validate "$metainfo"

rm -rf "$prefix"
cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null
[ -f "$prefix/share/applications/$id.desktop" ] || { echo "no desktop entry $id.desktop installed" >&2; exit 1; }
validate validate-tree "$prefix"
echo "1 passed, 0 failed"
