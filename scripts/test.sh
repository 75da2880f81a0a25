#!/usr/bin/env bash
# Builds Corvela and runs every test: unit tests, end-to-end tests of the real binary
# under Xvfb, and the Windows facilities under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/test"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
