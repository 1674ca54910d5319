#!/usr/bin/env bash
# fetch-debian-source.sh PACKAGE APT_DIR DEST
#
# Unpacks the Debian source package PACKAGE into DEST with `apt-get source`, through a private
# apt folder APT_DIR: its own package lists and cache, and deb-src entries made from the
# machine's own apt sources (those of this Debian release). The system's apt setup is left as
# it is.
set -euo pipefail
package=$1
apt_dir=$2
dest=$3

mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
  "$apt_dir/preferences.d" "$apt_dir/unpack"

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# deb-src twins of the machine's entries for this release, from one-line and deb822 files.
{
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk -v codename="$codename" '
      $1 == "deb" && $0 ~ ("[[:space:]]" codename "([-[:space:]]|$)") { $1 = "deb-src"; print }
    ' "$list"
  done
} >"$apt_dir/sources.list"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  awk -v codename="$codename" '
    function flush() {
      if (entry != "" && suites ~ ("(^|[[:space:]])" codename "([-[:space:]]|$)")) print entry
      entry = ""; suites = ""
    }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    /^Types:/ { entry = entry "Types: deb-src\n"; next }
    /^Suites:/ { suites = $0 }
    { entry = entry $0 "\n" }
    END { flush() }
  ' "$sources"
done >"$apt_dir/sources.list.d/machine.sources"

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::Etc::Preferences=$apt_dir/preferences"
  -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::State::Status=/var/lib/dpkg/status"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)"
  -qq
)
# One update serves every package fetched into this apt folder.
if ! compgen -G "$apt_dir/lists/*Sources*" >/dev/null; then
  apt-get "${apt_options[@]}" update
fi
unpack=$apt_dir/unpack/$package
rm -rf "$unpack"
mkdir -p "$unpack"
cd "$unpack"
# apt checks every file it downloads against the signed package lists. A mirror may lack the
# Debian part (debian.tar.*) of a package whose upstream tarball it has: the upstream tarball,
# so checked, is then unpacked on its own (without Debian's patches).
if apt-get "${apt_options[@]}" source --download-only "$package" >/dev/null \
  && dpkg-source --no-check -x ./*.dsc tree >/dev/null; then
  tree=$unpack/tree
else
  orig=$(find . -maxdepth 1 -name '*.orig.tar.*' | head -n 1)
  [ -n "$orig" ] || { echo "apt-get source $package fetched no sources" >&2; exit 1; }
  echo "apt-get source $package: the Debian part is missing; unpacking $orig alone" >&2
  mkdir tree
  tar -xf "$orig" -C tree --strip-components=1
  tree=$unpack/tree
fi
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$tree" "$dest"
