#!/usr/bin/env bash
# Builds and runs Corvela: scripts/run.sh [--institute]
# Without a display (a fresh server), the window opens on a virtual X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DCORVELA_BUILD_TESTS=OFF -DCORVELA_BUILD_BENCH=OFF
exe="$root/build/release/src/main/corvela"
[[ "${1:-}" == --institute ]] && exe="$root/build/release/src/main/corvela-institute"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a "$exe"
fi
exec "$exe"
