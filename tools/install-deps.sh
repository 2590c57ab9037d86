#!/usr/bin/env bash
# Installs the Debian packages Tolvane needs to build, run and test.
# Safe to run again: it installs only what is missing. Run as root or with sudo.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    libcli11-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # a Song-style font for the window's Chinese texts
    fonts-arphic-uming
    # tests and benchmarks
    libgtest-dev libbenchmark-dev
    xvfb xauth xdotool xclip x11-utils imagemagick
    # packaging checks
    dpkg-dev desktop-file-utils appstream
    # format check
    git clang-format
    # fuzzing: clang with the libFuzzer runtime and FuzzedDataProvider.h
    clang libclang-rt-14-dev
    # Windows build, run under wine
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine64
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
