#!/usr/bin/env bash
# Cross-builds the Windows core with Debian's mingw-w64 into build-windows/ (or
# $TALLOWIN_WINDOWS_BUILD_DIR): the libraries below the window and their suites, which CTest
# runs under Wine.
#
#   scripts/build-windows.sh            everything the Windows build holds
#   scripts/build-windows.sh TARGET...  only the named targets (e.g. base_tests)
#
# Run scripts/setup.sh first on a fresh machine: it installs the Debian packages (mingw-w64,
# Wine, ...) and the page's npm packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TALLOWIN_WINDOWS_BUILD_DIR:-$root/build-windows}

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake" >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
