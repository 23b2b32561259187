#!/usr/bin/env bash
# Installs what the build and every test tier need on a fresh Debian machine.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config git
    libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libssl-dev
    libgtest-dev libgmock-dev nlohmann-json3-dev libpng-dev zlib1g-dev
    xvfb xdotool trayer openbox x11-utils imagemagick
    fonts-noto-core fonts-noto-color-emoji
    g++-mingw-w64-x86-64-posix wine64 python3-pefile dpkg-dev
    chromium
    clang-16 libclang-rt-16-dev      # the fuzz targets: libFuzzer, ASan and UBSan
    python3-gi gir1.2-gtk-3.0        # the e2e drag source
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from another source that bundles npm; Debian's npm would conflict with it.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page and end-to-end tiers drive Debian's Chromium and the program with node packages.
if [[ -f tests/package.json ]]; then
    (cd tests && npm install --no-audit --no-fund --loglevel=error)
fi
