#!/usr/bin/env bash
# Builds Corvela and runs every test: unit tests, end-to-end tests of the real binary
# under Xvfb, and the Windows facilities under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/test"
# The update tests run the program against packages signed with a test key pair, made once
# in the build tree (never committed) and kept; this build trusts its public key.
bash "$root/tests/data/updater/make_fixtures.sh" "$build/updater-fixtures"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCORVELA_UPDATE_PUBKEY="$(cat "$build/updater-fixtures/test.pub.b64")"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600

# The Windows facilities, cross-compiled and run under Wine.
"$root/scripts/test-windows.sh" "$root/build/test-windows"
