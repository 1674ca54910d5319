#!/usr/bin/env bash
# The installer under Wine: started for a person, it shows the licence page first; a silent
# install (/S) places the program, WebView2Loader.dll, LICENSE.txt, THIRD-PARTY-NOTICES.txt,
# the Start-menu shortcut and the uninstaller under the user's Uninstall key, whose version
# and publisher are those of the program's version information; a silent uninstall removes
# them all and leaves the user's debt.db, debt-notes.txt and web view profile as they were.
#
#   check_installer.sh GUI_STATE_DIR SETUP.exe VERSION PUBLISHER
set -euo pipefail
state=$1
setup=$2
version=$3
publisher=$4
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/../../tests/webview2/gui-run.sh" "$state" "$@"; }
export DISPLAY
DISPLAY=$(cat "$state/display")
export WINEPREFIX=$state/prefix WINEDEBUG=-all
build=$(dirname "$setup")
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowin'

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# A prefix just made may still be finishing its first boot: its first commands can fail, so
# each lookup is tried a few times, and a lookup that never answers says so.
unix_path() {
  local path
  for _ in 1 2 3 4 5; do
    path=$(winepath -u "$(run cmd /c "echo $1" | tr -d '\r')" 2>/dev/null | tr -d '\r') && [ -n "$path" ] &&
      { echo "$path"; return 0; }
    sleep 1
  done
  fail "Wine did not say where $1 is"
}

local_app_data=$(unix_path '%LOCALAPPDATA%')
app_data=$(unix_path '%APPDATA%')
profile=$(unix_path '%USERPROFILE%')
programs=$(unix_path '%APPDATA%\Microsoft\Windows\Start Menu\Programs')
folder=$local_app_data/Programs/Tallowin
[ -d "$local_app_data" ] && [ -d "$profile" ] || fail "no profile folders in the prefix"

# The user's own files, which neither install nor uninstall may touch.
user_files=("$profile/debt.db" "$profile/debt-notes.txt" "$app_data/tallowin.exe/EBWebView/Local State")
mkdir -p "$app_data/tallowin.exe/EBWebView"
for file in "${user_files[@]}"; do printf 'kept: %s\n' "$(basename "$file")" >"$file"; done
before=$(md5sum "${user_files[@]}")

# Started for a person, the installer's first page is the licence.
run "$setup" &
setup_pid=$!
page=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tallowin Setup: License Agreement$' | head -n1) ||
  fail "the installer showed no licence page"
for _ in $(seq 20); do
  xdotool windowfocus --sync "$page" key Escape 2>/dev/null || true
  kill -0 "$setup_pid" 2>/dev/null || break
  sleep 0.5
done
kill "$setup_pid" 2>/dev/null || true
wait "$setup_pid" 2>/dev/null || true
[ ! -e "$folder" ] || fail "leaving the licence page installed something: $(ls -A "$folder")"

run "$setup" /S
for file in tallowin.exe WebView2Loader.dll LICENSE.txt THIRD-PARTY-NOTICES.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "install placed no $folder/$file"
done
for file in WebView2Loader.dll LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  cmp -s "$folder/$file" "$build/$file" || fail "the installed $file is not the build's"
done
grep -q 'WebView2' "$folder/THIRD-PARTY-NOTICES.txt" || fail "the notices do not name WebView2"
grep -q 'MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"

# The Uninstall entry and the program's version information agree.
value() { run reg query "$key" /v "$1" | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }
resource() { strings -el "$folder/tallowin.exe" | grep -x -A1 "$1" | sed -n 2p; }
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion is '$(value DisplayVersion)', not $version"
[ "$(value Publisher)" = "$publisher" ] || fail "Publisher is '$(value Publisher)', not $publisher"
[ "$(resource ProductVersion)" = "$version" ] || fail "the program's ProductVersion is '$(resource ProductVersion)'"
[ "$(resource CompanyName)" = "$publisher" ] || fail "the program's CompanyName is '$(resource CompanyName)'"
[ -f "$programs/Tallowin.lnk" ] || fail "no Start-menu shortcut in $programs"
uninstall=$(run reg query "$key" /v UninstallString | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
case "$uninstall" in
  *'\Programs\Tallowin\uninstall.exe"') ;;
  *) fail "UninstallString is '$uninstall'" ;;
esac

# The uninstaller hands over to a copy of itself and returns at once: wait for its work.
run "$folder/uninstall.exe" /S
for _ in $(seq 120); do
  [ -e "$folder" ] || break
  sleep 0.5
done
[ ! -e "$folder" ] || fail "uninstall left $folder: $(ls -A "$folder")"
[ ! -e "$programs/Tallowin.lnk" ] || fail "uninstall left the shortcut"
if run reg query "$key" >/dev/null 2>&1; then fail "uninstall left $key"; fi
[ "$(md5sum "${user_files[@]}")" = "$before" ] || fail "the user's files changed"
rm -rf "${user_files[@]}" "$app_data/tallowin.exe"
echo "1 passed, 0 failed"
