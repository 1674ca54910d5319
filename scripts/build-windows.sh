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

# Release at -O2 without debug information: no debugger runs under Wine in the test run, and
# the installer should not carry the symbols (they were four fifths of the program). The page
# is the Linux build's (scripts/setup.sh makes it), brought up to date there when needed.
linux_build=${TALLOWIN_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
           -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON
           -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake")
  command -v ninja >/dev/null && options+=(-G Ninja)
  [ -f "$linux_build/CMakeCache.txt" ] && options+=(-DTALLOWIN_PAGE_BUILD_DIR="$linux_build")
  cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
fi
# The suites' Wine prefix is set up while the build compiles (setting it up mostly waits), under
# the runner's lock, so that the first suite finds it ready.
if command -v wine >/dev/null; then
  nohup "$root/cmake/toolchains/wine-run.sh" "$build/wine-prefix" --prepare >/dev/null 2>&1 &
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
