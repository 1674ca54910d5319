#!/usr/bin/env bash
# The installer under Wine: a silent install (/S) places the program, WebView2Loader.dll, the
# Start-menu shortcut and the uninstaller under the user's Uninstall key; a silent uninstall
# removes them all and leaves the user's debt.db, debt-notes.txt and web view profile as they
# were.
#
#   check_installer.sh GUI_STATE_DIR SETUP.exe
set -euo pipefail
state=$1
setup=$2
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/../../tests/webview2/gui-run.sh" "$state" "$@"; }
export WINEPREFIX=$state/prefix WINEDEBUG=-all
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowin'

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
unix_path() { winepath -u "$(run cmd /c "echo $1" | tr -d '\r')" 2>/dev/null | tr -d '\r'; }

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

run "$setup" /S
for file in tallowin.exe WebView2Loader.dll uninstall.exe; do
  [ -f "$folder/$file" ] || fail "install placed no $folder/$file"
done
cmp -s "$folder/WebView2Loader.dll" "$(dirname "$setup")/WebView2Loader.dll" ||
  fail "the installed WebView2Loader.dll is not the build's"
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
