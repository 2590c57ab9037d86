#!/usr/bin/env bash
# Installs the Debian packages Tolvane needs. One list for everyone:
#   install-deps.sh          what building and running the tool needs
#   install-deps.sh --test   that, plus what the tests, benchmarks and checks need
# Safe to run again: it installs only what is missing. Run as root or with sudo.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libbenchmark-dev
    # the .deb: cpack asks file and dpkg-shlibdeps for the library dependencies
    file dpkg-dev
    # a Song-style font for the window's Chinese texts
    fonts-arphic-uming
    # Qt's own texts (OK, Cancel, the file dialog) in Chinese
    qt6-translations-l10n
)
if [ "${1:-}" = "--test" ]; then
    packages+=(
        # the window driven on a virtual display, the clipboard read back
        xvfb xauth xdotool xclip x11-utils
        # packaging checks
        desktop-file-utils appstream
        # format check
        git clang-format
        # fuzzing: clang with the libFuzzer runtime and FuzzedDataProvider.h
        clang libclang-rt-14-dev
        # the -o test holds a run in fsync with strace to kill it there
        strace
        # Windows build, run under wine
        g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
        wine wine64
        # the Windows installer, and the portable zip's listing
        nsis unzip
        # remaking the pictures in assets/
        imagemagick
        # the lab: scripts run in network namespaces with real traffic (tests/lab/run-lab)
        iproute2 nftables conntrack iputils-ping python3
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
