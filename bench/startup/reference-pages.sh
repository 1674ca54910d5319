#!/usr/bin/env bash
# Builds page folders for run.sh's PAGES that tell what any page on the program's stack costs,
# next to what the program's own page costs:
#   no-script       the program's built page with its script taken out: the first frame alone
#   vuetify-button  the framework set up as the program's page sets it up (its stylesheet
#                   trimmed the same way, icon font and theme), one button in an app frame
#   vue-div         Vue alone rendering one block, no framework and no stylesheet
# All are built by the page's own build (first-frame markup included). Prints their folders.
#
#   PAGES="$(bench/startup/reference-pages.sh OUT_DIR [BUILD_DIR])" bench/startup/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
build=$(cd "${2:-$root/build}" && pwd)
reference=$root/bench/startup/reference
[ -f "$build/frontend/dist/index.html" ] || { echo "missing $build/frontend/dist: build it first" >&2; exit 1; }

rm -rf "$out/no-script"
cp -r "$build/frontend/dist" "$out/no-script"
sed -i 's#<script src="/start.js"[^>]*></script>##' "$out/no-script/index.html"
! grep -q '<script' "$out/no-script/index.html" || { echo "no-script still has a script" >&2; exit 1; }

# A copy of the page's sources with some files replaced, built as the page is.
variant() {  # name [FILE_IN_REFERENCE=PATH_IN_SRC]... -- [ENV=VALUE]...
  local name=$1 copy=$out/src-$1
  shift
  rm -rf "$copy" "$out/$name"
  mkdir -p "$copy"
  (cd "$root/frontend" && cp -r index.html package.json vite.config.js public src tools "$copy/")
  ln -s "$root/frontend/node_modules" "$copy/node_modules"
  while [ "$1" != -- ]; do
    cp "$reference/$name/${1%%=*}" "$copy/src/${1#*=}"
    shift
  done
  shift
  (cd "$copy" && env "$@" npx vite build --outDir "$out/$name" >&2)
  rm -rf "$copy"
}

variant vuetify-button App.vue=App.vue --
# No stylesheet, so no icon rules for the icon-font step to keep glyphs of: that step is left out.
variant vue-div main.js=main.js block.js=block.js entry-prerender.js=entry-prerender.js -- \
  TALLOWIN_FULL_STYLESHEET=1
echo "$out/no-script $out/vuetify-button $out/vue-div"
