#!/usr/bin/env bash
# Start-up time (exec to the window shown with its page painted) and memory (PSS summed over
# the program's UI, web and network processes, 2 s after the paint) of tallowin beside the
# floor of its stack: a bare GTK + WebKitGTK window on a one-line custom-scheme page. A third
# row shows the same bare window on the program's own page files, to tell what the page
# costs from what the shell around it costs. All run in turn in the same session, each on a
# home folder of its own.
#
#   bench/startup/run.sh [BUILD_DIR] [ROUNDS]
#
# With BASELINE="EXECUTABLE..." (other builds of tallowin), each of those programs runs in the
# same rounds as a row of its own, named after its folder, so that a change is measured
# against the program before it in one run.
# With PAGES="DIR..." the bare window also runs on each of those page folders (a row each,
# named after the folder): variants of the built page, to tell what holds its first paint
# (reference-pages.sh builds three that tell what any page on this stack costs).
# The memory is split by process as well: the program (UI), WebKit's web and network ones.
# PAUSE=SECONDS waits that long between runs (the backup rows' homes are large: their last
# run's processes and writes should not weigh on the next).
# With BACKUP=1 two more rows run the program on a home of 10,000 debts, 100,000 ledger entries
# and 10 MiB of notes: "backup-none" with the day's backup made already, "backup-due" with no
# backup at all, so that each start makes one (after the first paint, off the window's thread).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-9}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$rounds"
fi

observer=$build/bench/startup/startup_observer
floor=$build/bench/startup/startup_floor
program=$build/tallowin
page=$build/frontend/dist
for binary in "$observer" "$floor" "$program"; do
  [ -x "$binary" ] || { echo "missing $binary: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
subjects=(floor floor-page tallowin)
declare -A baselines pages
for other in ${BASELINE:-}; do
  other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
  baselines[$(basename "$(dirname "$other")")]=$other
  subjects+=("$(basename "$(dirname "$other")")")
done
for folder in ${PAGES:-}; do
  folder=$(cd "$folder" && pwd)
  pages[$(basename "$folder")]=$folder
  subjects+=("$(basename "$folder")")
done
[ -n "${BACKUP:-}" ] && subjects+=(backup-none backup-due)
for name in "${subjects[@]}"; do mkdir -p "$work/$name"; done

# The debts, entries and notes of the backup rows, written into a debt.db the program made.
seed_home() {  # folder
  sqlite3 "$1/debt.db" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
  INSERT INTO go_bills SELECT i, 5, 'Debt number ' || i, 'Credit Card', '900000.00', '35', '150', '19.99' FROM n;
INSERT INTO balance_dates SELECT id, '2026-01-01' FROM go_bills;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
  INSERT INTO payments (debt_id, paid_on, amount, balance_before, balance_after, created_at)
  SELECT 1 + i % 10000, printf('%04d-%02d-%02d', 2000 + i % 26, 1 + i % 12, 1 + i % 28), '10.00', '1000000.00',
         '999990.00', '2026-01-01T00:00:00Z' FROM n;
COMMIT;
SQL
  head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' 'n' >"$1/debt-notes.txt"
}

run() {  # name settle_ms
  case $1 in
    floor) HOME=$work/floor "$observer" floor "$2" -- "$floor" ;;
    floor-page) HOME=$work/floor-page "$observer" floor "$2" -- "$floor" "$page" ;;
    tallowin) HOME=$work/tallowin "$observer" tallowin "$2" -- "$program" ;;
    backup-none) HOME=$work/$1 XDG_DATA_HOME=$work/$1/data "$observer" tallowin "$2" -- "$program" ;;
    backup-due) # its backups are removed after the run, not before the next: that disk work stays
                # out of the timing
                local ran=0
                HOME=$work/$1 XDG_DATA_HOME=$work/$1/data "$observer" tallowin "$2" -- "$program" || ran=$?
                rm -rf "$work/$1/data/tallowin/backups"
                return $ran ;;
    *) if [ -n "${baselines[$1]:-}" ]; then
         HOME=$work/$1 "$observer" tallowin "$2" -- "${baselines[$1]}"
       else
         HOME=$work/$1 "$observer" floor "$2" -- "$floor" "${pages[$1]}"
       fi ;;
  esac
}

# One unmeasured run each: the first run creates debt.db and the web view's data folder.
for name in "${subjects[@]}"; do run "$name" 0 >/dev/null 2>&1; done
if [ -n "${BACKUP:-}" ]; then
  for name in backup-none backup-due; do seed_home "$work/$name"; done
  run backup-none 2000 >/dev/null 2>&1  # its backup of the seeded home, made on an earlier start
  sleep 5
fi
for ((i = 0; i < rounds; i++)); do
  for ((j = 0; j < ${#subjects[@]}; j++)); do
    name=${subjects[(i + j) % ${#subjects[@]}]}
    run "$name" 2000 2>/dev/null >>"$work/$name.txt" || echo "$name: a run failed" >&2
    sleep "${PAUSE:-0}"  # lets the last run's processes and disk writes end before the next
  done
done

median() {  # name key
  sed -n "s/.*$2=\([0-9]*\).*/\1/p" "$work/$1.txt" | sort -n |
    awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}

mib() { echo $(($(median "$1" "$2") / 1024)); }
printf '%-15s %11s %13s %10s %8s %8s %8s\n' "" "shown (ms)" "painted (ms)" "PSS (MiB)" \
  "UI" "web" "network"
for name in "${subjects[@]}"; do
  printf '%-15s %11s %13s %10s %8s %8s %8s\n' "$name" "$(median "$name" shown_ms)" \
    "$(median "$name" painted_ms)" "$(mib "$name" pss_kib)" "$(mib "$name" ui_kib)" \
    "$(mib "$name" web_kib)" "$(mib "$name" network_kib)"
done
awk -v t="$(median tallowin painted_ms)" -v f="$(median floor painted_ms)" \
    -v tm="$(median tallowin pss_kib)" -v fm="$(median floor pss_kib)" \
    'BEGIN { printf "tallowin / floor: time %.2fx (goal 1.25x), memory %.2fx (goal 1.10x)\n", t / f, tm / fm }'
echo "medians of $rounds rounds"
