#!/usr/bin/env bash
# Installs every Debian package that building and testing Corvela needs.
# Safe to run again: packages already present are left alone. Package names given as
# arguments are installed too (what only one test script needs).
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libsodium-dev
  libcurl4-openssl-dev libbrotli-dev brotli libspng-dev zlib1g-dev libidn2-dev libunistring-dev
  libx11-dev
  # tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool openbox x11-utils imagemagick
  python3 python3-pil python3-xlib icoutils minisign nodejs
  openssl ca-certificates util-linux iproute2 procps
  python3-pytest xdg-utils libglib2.0-bin curl
  pulseaudio gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
