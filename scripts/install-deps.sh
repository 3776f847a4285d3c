#!/usr/bin/env bash
# Installs the Debian packages Palvero needs on a fresh Debian 12 machine. Safe to run again:
# apt-get skips what is already there.
#   scripts/install-deps.sh                everything: build, tests, benchmarks, Windows cross-build
#   scripts/install-deps.sh --build        only what building the plug-ins and the render tool needs
#   scripts/install-deps.sh ... PACKAGE... those packages as well
#   scripts/install-deps.sh --only PACKAGE...  just those packages (the benchmark scripts' tools)
set -euo pipefail

build_packages=(
    cmake make g++ pkg-config ccache juce-modules-source libcurl4-openssl-dev
    # the LV2 interface headers, for the plug-in's own LV2 entry points
    lv2-dev
    # the JACK headers, for the standalone app's JACK support; the app loads the JACK library at
    # run time, where one is installed
    libjack-jackd2-dev
)

test_packages=(
    # Windows x64 cross-build with the Microsoft C++ ABI and its tests under Wine
    # (scripts/build-windows.sh): clang in MSVC mode, lld-link and LLVM's librarian, resource
    # compiler and archive tools; Wine's C runtime and Windows headers (libwine-dev); mingw-w64's
    # import libraries, which list real Windows' exports, and binutils to read built DLLs back;
    # ninja and python3 for the sysroot (scripts/build-msvc-sysroot.sh), dpkg-dev for the libc++
    # source it takes from Debian's llvm-toolchain-16; Authenticode signing (osslsigncode)
    clang-16 clang-tools-16 lld-16 llvm-16 libwine-dev mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    ninja-build python3 dpkg-dev wine wine64 osslsigncode
    # tests, benchmarks; the update check's TLS tests serve with OpenSSL and make their
    # certificates with its command-line tool
    libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl
    # fuzzing and sanitizer builds: clang with libFuzzer and the sanitizer runtimes, and the
    # symbolizer that turns sanitizer reports into file:line
    clang libclang-rt-14-dev llvm
    # GUI tests and screenshots: a virtual display and fonts (Latin and Japanese)
    xvfb xauth fonts-dejavu-core fonts-noto-cjk
    # a Japanese face in a single-face file, which the framework's Linux font reader can load
    fonts-ipafont-gothic
    # the front-panel image tool draws its labels with DejaVu Sans Condensed; the panel tests
    # talk to the virtual display through Xlib
    fonts-dejavu-extra libx11-dev
    # the plug-ins in a real DAW (tests/hosts/ardour): Ardour 7 with its headless Lua session
    # (ardour7-lua), its Dummy audio backend and its VST3 and VST 2 scanners
    ardour
    # the second DAW (tests/hosts/qtractor): Qtractor, which hosts the CLAP, LV2 and VST 2, on a
    # JACK server with the dummy backend
    qtractor jackd2
    # and what drives it without a person: the test's own JACK client, which plays into Qtractor and
    # records it, is built on libjack-jackd2-dev;
    # X input (xdotool); Qtractor's widgets read and set through the accessibility bus (at-spi2-core,
    # with python3-gi and gir1.2-atspi-2.0 on Debian's python3) on a session bus of the run's own
    # (dbus-daemon's dbus-run-session, libglib2.0-bin's gdbus)
    libjack-jackd2-dev xdotool dbus-daemon libglib2.0-bin at-spi2-core python3-gi gir1.2-atspi-2.0
)

case "${1:-}" in
    --only)  shift; packages=() ;;
    --build) shift; packages=("${build_packages[@]}") ;;
    *)       packages=("${build_packages[@]}" "${test_packages[@]}") ;;
esac
packages+=("$@")

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
