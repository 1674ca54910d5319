#!/usr/bin/env bash
# Builds the Debian package from the build folder, installs it on this machine with apt-get,
# validates the installed desktop entry, starts the installed program under Xvfb until its
# window shows, and removes the package again (also when a step fails).
#
#   packaging/check_deb.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "installing a package needs root; skipped" >&2
  exit 77
fi
if dpkg-query -W -f='${Status}' tallowin 2>/dev/null | grep -q 'install ok installed'; then
  echo "tallowin is already installed here: not touching it" >&2
  exit 1
fi

work=$(mktemp -d)
cleanup() {
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tallowin >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/packages/tallowin_${version}_amd64.deb
[ -f "$deb" ] || { echo "no $deb; made: $(ls "$work/packages")" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libwebkit2gtk-4.1 libgtk-3 libsqlite3 libical3; do
  grep -q "$library" <<<"$depends" || { echo "the package does not depend on $library" >&2; exit 1; }
done

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
for file in /usr/bin/tallowin /usr/share/applications/org.tallowin.Tallowin.desktop \
            /usr/share/icons/hicolor/{16x16,32x32,48x48}/apps/tallowin.png \
            /usr/share/metainfo/org.tallowin.Tallowin.metainfo.xml /usr/share/man/man1/tallowin.1.gz \
            /usr/share/doc/tallowin/{copyright,changelog.gz,THIRD-PARTY-NOTICES}; do
  [ -f "$file" ] || { echo "the package did not install $file" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/org.tallowin.Tallowin.desktop

# The installed program, started as a desktop would start it, shows its window. xvfb-run -a
# may pick a display whose last server is still going away; the program then cannot open it,
# and the run is made again on a fresh display.
mkdir -p "$work/home"
show_window() {
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    HOME=$1 tallowin 2>"$1/stderr" &
    program=$!
    found=1
    for _ in $(seq 1 600); do
      if xdotool search --onlyvisible --name "^tallowin\$" >/dev/null 2>&1; then found=0; break; fi
      kill -0 "$program" 2>/dev/null || break
      sleep 0.1
    done
    kill -TERM "$program" 2>/dev/null
    wait "$program"
    exit "$found"
  ' _ "$work/home"
}
shown=1
for _ in 1 2 3; do
  if show_window; then shown=0; break; fi
  grep -q "cannot open the display" "$work/home/stderr" || break
done
if [ "$shown" -ne 0 ]; then
  echo "the installed program showed no window" >&2
  cat "$work/home/stderr" >&2
  exit 1
fi
[ -f "$work/home/debt.db" ] || { echo "the installed program made no debt.db" >&2; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tallowin >/dev/null
if [ -e /usr/bin/tallowin ]; then
  echo "removing the package left /usr/bin/tallowin" >&2
  exit 1
fi
echo "package built, installed, started and removed"
