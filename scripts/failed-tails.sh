#!/usr/bin/env bash
# Prints the end of each failed test's output from CTest's log, without colours or stack
# frames, so the reason a suite failed is among the last lines of a long run.
set -uo pipefail
log=$1 failed=$2
[ -f "$log" ] && [ -f "$failed" ] || exit 0
while IFS=: read -r _ name; do
  echo "---- how ${name} ended ----"
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " name "$" { inside = 1; next }
    inside && /^<end of output>/ { exit }
    inside' "$log" |
    sed 's/\x1b\[[0-9;]*m//g' | grep -v '^ *at \|^ *❯ \|^$' | tail -n 60
done < "$failed"
