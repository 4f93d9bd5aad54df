#!/usr/bin/env bash
# Installs, on Debian 12, every package that the build, the tests, the fuzzers and
# the benchmarks need. Packages already present are left alone; apt-get runs only
# when something is missing.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format
    libicu-dev nettle-dev libcli11-dev libcurl4-openssl-dev libglib2.0-dev libcpp-httplib-dev
    libboost-dev libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev
    # run time: media playback, software GL for the web engine (which only recommends
    # it) and a font for the Chinese texts
    fonts-wqy-microhei gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-gl libgl1-mesa-dri
    # tests, benchmarks, fuzzing
    libgtest-dev libgmock-dev libbenchmark-dev openssl curl clang libclang-rt-14-dev
    xvfb openbox xdotool x11-utils imagemagick
    # the desktop install and the Debian package: icons drawn from the SVG, the desktop
    # entry's and the metainfo's validators, dpkg-shlibdeps (and file, which CPack runs
    # to find the binaries) for the package's dependencies, help2man for the manual
    # pages, Debian's package checker, optipng for the README's picture
    librsvg2-bin desktop-file-utils appstream dpkg-dev file help2man lintian optipng
    # the Windows build (mingw-w64, GoogleTest from source), its tests under Wine and
    # its installer
    g++-mingw-w64-x86-64-posix wine wine64 googletest nsis
    # the ad-filter lists: EasyList from this package, the Chinese list from npm's
    # registry (scripts/fetch-lists.sh: curl, openssl, python3)
    webext-ublock-origin-firefox python3
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    bash "$(dirname "$0")/fetch-lists.sh"
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
bash "$(dirname "$0")/fetch-lists.sh"
