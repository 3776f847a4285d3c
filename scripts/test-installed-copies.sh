#!/usr/bin/env bash
# The suite again on a machine where Palvero is also installed, as on a developer's or a
# packager's: the Debian package in /usr/lib (scripts/package.sh makes it) and a different copy of
# the LV2 bundle in ~/.lv2 (the build's own, stripped: another file than both). Every test must
# still load the build under test in build-tests/ (scripts/test.sh builds it) and pass. What this
# script installed is removed again at the end; a machine that already has Palvero installed, or
# a copy in ~/.lv2, is left alone and the script stops.
#   scripts/test-installed-copies.sh [ctest options]
# PACKAGE names another package file to install (an older release, say); BUILD_DIR another test
# build (a JUCE 8 one, say).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${PACKAGE:-}" ]; then
    package=$(realpath "$PACKAGE")
else
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt 2>/dev/null || true)
    package="$(pwd)/build/palvero_${version}_amd64.deb"
fi
user_copy="$HOME/.lv2/Palvero.lv2"
[ -f "$package" ] || { echo "no $package: run scripts/package.sh first" >&2; exit 2; }
build=${BUILD_DIR:-build-tests}
[ -d "$build" ] || { echo "no $build/: run scripts/test.sh first" >&2; exit 2; }
if dpkg-query -W -f='${Status}' palvero 2>/dev/null | grep -q "install ok installed"; then
    echo "palvero is installed on this machine already; not touching it" >&2
    exit 2
fi
if [ -e "$user_copy" ]; then
    echo "$user_copy exists already; not touching it" >&2
    exit 2
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

remove_copies() {
    rm -rf "$user_copy"
    rmdir "$HOME/.lv2" 2>/dev/null || true
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq palvero >/dev/null || true
}
trap remove_copies EXIT

DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$package" >/dev/null
mkdir -p "$HOME/.lv2"
cp -r "$build/Palvero_artefacts/Release/LV2/Palvero.lv2" "$user_copy"
strip "$user_copy/libPalvero.so"
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' palvero) in /usr/lib; a stripped copy of the build's LV2 in $user_copy"
md5sum "$build"/Palvero_artefacts/Release/LV2/Palvero.lv2/libPalvero.so /usr/lib/lv2/Palvero.lv2/libPalvero.so "$user_copy/libPalvero.so"

cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j 2 "$@"
