#!/usr/bin/env bash
# Installs what Cantorivelle needs from Debian's packages (only what is
# missing), then configures and builds it in build/. Safe to run again.
# Usage: scripts/setup.sh [--for-tests]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libpng-dev libsndfile1-dev libcli11-dev zlib1g-dev
          libsdl2-dev console-setup-linux libgtest-dev)
if [[ "${1:-}" == "--for-tests" ]]; then
  packages+=(libx11-dev libxtst-dev xvfb xauth xdotool imagemagick x11-utils x11-xserver-utils python3 python3-mido timidity
             fluid-soundfont-gm clang libclang-rt-dev libbenchmark-dev valgrind time)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if (( ${#missing[@]} )); then
  echo "Installing: ${missing[*]}"
  sudo=()
  (( EUID == 0 )) || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
