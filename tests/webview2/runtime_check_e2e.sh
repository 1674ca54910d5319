#!/usr/bin/env bash
# The runtime check of the real tallowin.exe with the real WebView2Loader.dll and no runtime
# installed: the install question appears (found by its caption), Cancel ends the program
# with "Error: WebView2 runtime not installed" on standard error and status 0, no main window
# ever appears, and the debts of an old debt.json were imported into debt.db before the check.
#
#   runtime_check_e2e.sh GUI_STATE_DIR PROGRAM.exe
set -euo pipefail
state=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/gui-run.sh" "$state" "$@"; }
export DISPLAY
DISPLAY=$(cat "$state/display")
export WINEPREFIX=$state/prefix WINEDEBUG=-all

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

profile_windows=$(run cmd /c 'echo %USERPROFILE%' | tr -d '\r')
profile=$(winepath -u "$profile_windows" 2>/dev/null | tr -d '\r')
[ -d "$profile" ] || fail "no profile folder for $profile_windows"
rm -f "$profile/debt.db" "$profile/debt.json"
cat >"$profile/debt.json" <<'JSON'
[
  {"name": "Visa", "type": "Credit Card", "link": "https://bank.example", "total": "1234.5",
   "monthly": "50", "due": "15", "interest": "19.99"},
  {"name": "Car", "type": "Car Loan", "link": "", "total": "8000", "monthly": "250",
   "due": "15th", "interest": "4.5"}
]
JSON

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
run "$program" 2>"$errors" &
pid=$!

box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Missing Requirements$' | head -n1) ||
  fail "no message box captioned 'Missing Requirements'"
if xdotool search --name '^tallowin$' >/dev/null 2>&1; then
  fail "a main window exists before the runtime check has passed"
fi
[ -f "$profile/debt.db" ] || fail "debt.db was not created before the runtime check"

# Cancel: Escape in the box, tried again until the program has ended.
for _ in $(seq 20); do
  xdotool windowfocus --sync "$box" key Escape 2>/dev/null || true
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx $'Error: WebView2 runtime not installed\r\\?' "$errors" ||
  fail "standard error was: $(cat "$errors")"
if xdotool search --name '^tallowin$' >/dev/null 2>&1; then fail "a main window appeared"; fi

rows=$(sqlite3 "$profile/debt.db" "SELECT id, due_day, name, debt_type, total, monthly_min FROM go_bills ORDER BY id")
expected=$'1|15|Visa|Credit Card|1234.5|50\n2|0|Car|Car Loan|8000|250'
[ "$rows" = "$expected" ] || fail "debt.db holds: $rows"
rm -f "$profile/debt.db" "$profile/debt.json"
echo "1 passed, 0 failed"
