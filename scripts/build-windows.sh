#!/usr/bin/env bash
# Fresh machine to tested Windows plug-ins. Installs what is missing (the Linux build packages,
# clang and LLVM 16, Wine with its headers, mingw-w64's import libraries and NSIS), makes the
# sysroot for the Microsoft C++ ABI once into a cache folder (scripts/build-msvc-sysroot.sh),
# cross-compiles Palvero.aaxplugin (AAX), Palvero.dll (VST 2) and Palvero.vst3 (and Palvero.clap
# when PALVERO_CLAP_JUCE_EXTENSIONS_DIR names the CLAP wrapper) for Windows x64 on
# JUCE 8 with the Windows test programs, makes the installer Palvero-<version>-win64-setup.exe with NSIS (windows/installer/), and runs the Windows
# tests: version resource, manifest, exports and imports of both DLLs, both plug-ins loaded under
# Wine, their output compared with the Linux plug-ins' output, their panels at 150 and 200 % under
# Wine on a virtual display, and the installer installing, loading, uninstalling and refusing
# unusable VST 2 folders under Wine.
#
#   scripts/build-windows.sh
#
# Environment (all optional):
#   WIN_BUILD_DIR      Windows build folder (default build-win)
#   LINUX_BUILD_DIR    Linux build folder used for the reference output (default build-tests, the
#                      test build; configured and the host check with the Linux plug-ins built
#                      there if needed)
#   PALVERO_JUCE_SOURCE_DIR  a JUCE 8.0.12 checkout (required; see the README)
#   PALVERO_MSVC_SYSROOT sysroot for the Microsoft ABI (default ~/.cache/palvero/msvc-sysroot)
#   JOBS               parallel build jobs (default: number of cores)
#   PALVERO_UPDATE_URL update server built into the Windows plug-ins (default: the maker's own,
#                      as in a release). The tests run them under Wine in a network namespace of
#                      their own with nothing but a loopback interface, so whatever the address,
#                      their update queries fail at once and never reach the network.
# The binaries land in $WIN_BUILD_DIR/palvero/Palvero_artefacts/Release/{AAX,VST,VST3,CLAP}/, the installer
# in $WIN_BUILD_DIR/.
set -euo pipefail
cd "$(dirname "$0")/.."

WIN_BUILD_DIR=${WIN_BUILD_DIR:-build-win}
LINUX_BUILD_DIR=${LINUX_BUILD_DIR:-build-tests}
JOBS=${JOBS:-$(nproc)}
export PALVERO_MSVC_SYSROOT=${PALVERO_MSVC_SYSROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/palvero/msvc-sysroot}
juce_source=${PALVERO_JUCE_SOURCE_DIR:-}
if [ -z "$juce_source" ] || [ ! -f "$juce_source/modules/juce_core/juce_core.h" ]; then
    echo "PALVERO_JUCE_SOURCE_DIR must name a JUCE 8.0.12 checkout (git clone --branch 8.0.12 --depth 1 https://github.com/juce-framework/JUCE.git)" >&2
    exit 2
fi
juce_source=$(cd "$juce_source" && pwd)

phase() { echo "[build-windows] $1 after ${SECONDS}s"; }

# The full set (the Windows toolchain and Wine are among the test packages) and NSIS for the
# installer.
scripts/install-deps.sh nsis

phase "packages installed"

scripts/build-msvc-sysroot.sh "$PALVERO_MSVC_SYSROOT"
phase "sysroot ready"

# The Linux plug-ins and host check give the reference output.
if [ ! -f "$LINUX_BUILD_DIR/CMakeCache.txt" ]; then
    cmake --preset tests -B "$LINUX_BUILD_DIR"
fi
cmake --build "$LINUX_BUILD_DIR" -j "$JOBS" --target palvero_host_check
phase "Linux plug-ins and host check built"

# JUCE 8 marks the AAX bundle's folder as a system folder with Windows' attrib so that Explorer
# shows its icon; the installer does that on the user's machine, here it is a no-op.
export PATH="$(pwd)/windows/sysroot/bin:$PATH"
# The maker's address unless one is given; -U forgets an address an earlier configuration kept.
if [ -n "${PALVERO_UPDATE_URL:-}" ]; then
    update_url_option=(-DPALVERO_UPDATE_URL="$PALVERO_UPDATE_URL")
else
    update_url_option=(-UPALVERO_UPDATE_URL)
fi
# The "windows" variant in windows/CMakePresets.json.
cmake -S windows --preset windows -B "$WIN_BUILD_DIR" \
    -DPALVERO_JUCE_SOURCE_DIR="$juce_source" \
    -DPALVERO_LINUX_BUILD_DIR="$(cd "$LINUX_BUILD_DIR" && pwd)" \
    "${update_url_option[@]}"
# Everything the build description holds: the plug-ins and the Windows test programs.
cmake --build "$WIN_BUILD_DIR" -j "$JOBS"
phase "Windows plug-ins and test programs built"

cmake --build "$WIN_BUILD_DIR" --target palvero_installer
phase "Windows installer made"

ctest --test-dir "$WIN_BUILD_DIR" --output-on-failure
phase "Windows tests passed"

artefacts="$WIN_BUILD_DIR/palvero/Palvero_artefacts/Release"
clap_binary=()
[ ! -f "$artefacts/CLAP/Palvero.clap" ] || clap_binary=("$artefacts/CLAP/Palvero.clap")
stat -c '%8s bytes  %n' "$artefacts/AAX/Palvero.aaxplugin/Contents/x64/Palvero.aaxplugin" "$artefacts/VST/Palvero.dll" "$artefacts/VST3/Palvero.vst3/Contents/x86_64-win/Palvero.vst3" \
    "${clap_binary[@]}" "$WIN_BUILD_DIR"/Palvero-*-win64-setup.exe
