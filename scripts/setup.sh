#!/usr/bin/env bash
# Everything a fresh Debian 12 machine needs before the program can run or be tested:
# Debian packages, the page's npm packages, the page build and the native build.
#
#   scripts/setup.sh            everything, test suites and benchmarks included
#   scripts/setup.sh TARGET...  only what the named build targets need (e.g. tallowin)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TALLOWIN_BUILD_DIR:-$root/build}

# One dpkg-query for the whole list, so that a start with everything installed is quick.
mapfile -t wanted < <(grep -v '^[[:space:]]*$' "$root/scripts/debian-packages.txt")
declare -A installed=()
while read -r pkg status; do
  [ "$status" = installed ] && installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
done
# Node.js and npm: the machine's own if present, Debian's otherwise.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing Debian packages: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's packages, exactly as the lock file pins them.
cd "$root/frontend"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi

# The native build; it builds the page first (the page files are compiled into the program).
# A configured build folder reconfigures itself when a CMake file changes.
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
