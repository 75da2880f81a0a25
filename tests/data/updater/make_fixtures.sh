#!/usr/bin/env bash
# Makes the update tests' signing fixtures with the real minisign tool:
#   make_fixtures.sh OUT_DIR
# Two key pairs ("test" and "other", no password) are made once and then kept, so a build
# configured with the test public key stays valid; the package and its signatures are made
# again on every run. The secret keys never leave the build tree.
set -euo pipefail
out=${1:?usage: make_fixtures.sh OUT_DIR}
mkdir -p "$out"
cd "$out"

for pair in test other; do
  if [[ ! -s $pair.key || ! -s $pair.pub ]]; then
    # minisign writes the key id in its comment line without leading zeros; draw again until
    # the id has all 16 digits, so the file has the tool's usual 113 bytes every run.
    until [[ -s $pair.pub && $(wc -c <"$pair.pub") -eq 113 ]]; do
      rm -f "$pair.key" "$pair.pub"
      minisign -G -W -p "$pair.pub" -s "$pair.key" >/dev/null
    done
  fi
  # The build setting's form of a public key: the base64 text of the whole file.
  base64 -w0 "$pair.pub" >"$pair.pub.b64"
done

# A package of a fixed size with varied bytes.
head -c 70000 /dev/urandom >package.bin

sign() {  # sign KEY OUTPUT TRUSTED_COMMENT [minisign options...]
  local key=$1 output=$2 comment=$3
  shift 3
  minisign -S -s "$key.key" -m package.bin -x "$output" -t "$comment" "$@" >/dev/null
}
with_version=$'timestamp:1700000000\tfile:package.bin\tversion:1.2.3'
sign test prehashed-version.minisig "$with_version"
sign test legacy-version.minisig "$with_version" -l
sign test prehashed-noversion.minisig $'timestamp:1700000000\tfile:package.bin\thashed'
sign test legacy-noversion.minisig $'timestamp:1700000000\tfile:package.bin' -l
sign test prehashed-otherversion.minisig $'timestamp:1700000000\tfile:package.bin\tversion:1.2.4'
sign test prehashed-vversion.minisig $'version:v1.2.3'
sign other other-key.minisig "$with_version"

# ZIP packages, stored and deflated, with the installer not first in the archive.
python3 - <<'PY'
import zipfile
exe = b"MZ" + bytes(range(256)) * 40
msi = bytes.fromhex("D0CF11E0A1B11AE1") + b"msi body " * 500
def make(name, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(name, "w", method) as z:
        for entry, data in entries:
            z.writestr(entry, data)
make("setup-deflated.zip", [("docs/", b""), ("readme.txt", b"read me"), ("bin/Setup.EXE", exe), ("other.msi", msi)])
make("setup-stored.zip", [("readme.txt", b"read me"), ("setup.msi", msi), ("setup.exe", exe)], zipfile.ZIP_STORED)
make("no-installer.zip", [("readme.txt", b"read me"), ("setup.exe.txt", b"not this")])
open("installer.exe.bin", "wb").write(exe)
open("installer.msi.bin", "wb").write(msi)
PY
