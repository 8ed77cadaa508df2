#!/usr/bin/env bash
# Installs the Debian packages the build, the host program and the tests need. Idempotent: when every
# package is present it changes nothing and asks no package server.
set -euo pipefail

packages=(
    cmake g++ ninja-build make pkg-config python3 g++-mingw-w64-x86-64 ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libtinyobjloader-dev libpng-dev zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
