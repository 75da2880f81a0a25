#!/usr/bin/env bash
# Cross-compiles the Windows facilities with mingw-w64 and runs their tests under Wine, in a
# Wine prefix of its own that lives in the build folder: scripts/test-windows.sh [BUILD_DIR]
# Nothing is written outside that folder; the Wine server it starts is always stopped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/windows}

# Only this test needs the cross compiler and Wine, so they are not in setup.sh's own list.
"$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64

start=$(date +%s)
# No debug information: the statically linked test programs link several times faster.
cmake -S "$root/tests/windows" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  --toolchain "$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j4
built=$(date +%s)

# A fresh, private Wine world: its own home, temporary folder and prefix, no display, no
# desktop menu entries, no crash dialogs, no downloads of Mono or Gecko.
scratch="$build/wine"
# A server left behind by an interrupted run would keep writing into the old prefix.
if [[ -d "$scratch/prefix" ]]; then
  WINEPREFIX="$scratch/prefix" TMPDIR="$scratch/tmp" wineserver -k >/dev/null 2>&1 || true
fi
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/tmp"
export HOME="$scratch/home" TMPDIR="$scratch/tmp" WINEPREFIX="$scratch/prefix"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d" WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
trap 'exit 130' INT TERM

wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# The null graphics driver gives windows (COM's hidden ones too) without an X server.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w
# One server and one set of Wine's own services for all the tests, instead of a start-up for
# each. The services inherit the output of the program that starts them: start them here, with
# the output going nowhere, so that no test's output pipe stays open after the test ends.
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null

echo "Windows build $((built - start)) s, Wine prefix $(($(date +%s) - built)) s"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j4
