#!/usr/bin/env bash
# The compressed manual page renders with man's warnings on, as lintian renders it, without a
# single warning, and it has the sections a reader looks for.
#
#   packaging/check_man_page.sh tallowin.1.gz
set -euo pipefail
page=$1
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$errors")
if [ -s "$errors" ]; then
  echo "man warned:" >&2
  cat "$errors" >&2
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS"; do
  grep -q "^$section\$" <<<"$text" || { echo "the page has no $section section" >&2; exit 1; }
done
for file in debt.db debt-notes.txt plan.json; do
  grep -q "$file" <<<"$text" || { echo "the page does not name $file" >&2; exit 1; }
done
echo "1 passed, 0 failed"
