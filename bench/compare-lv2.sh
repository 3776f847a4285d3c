#!/usr/bin/env bash
# Times Palvero's LV2 build beside LV2 compressors packaged by Debian, in one run of a small
# block-based LV2 host of our own (bench/lv2/Lv2TimingHost.cpp): every plug-in at its default
# settings, the same 48 kHz stereo music mix in 512-frame blocks, the processing thread's CPU time
# in run(), and the same again on digital silence at rest (exact zeros after --settle seconds of
# them). Prints ns per stereo frame, the ratio to Palvero and each plug-in's silence over music.
# Palvero runs with the kernel build it picks on this machine, again with its AVX2 and baseline
# builds forced (PALVERO_KERNEL), and once with its rest on silence turned off (PALVERO_REST), all
# in the same run. Run by hand, not in CI:
#   bench/compare-lv2.sh [BUILD_DIR] [--seconds S] [--rounds N] [--settle S]
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-tests"
if [ "$#" -gt 0 ] && [ "${1#--}" = "$1" ]; then build="$1"; shift; fi

scripts/install-deps.sh --only g++ pkg-config liblilv-dev lv2-dev lilv-utils \
    x42-plugins zam-plugins lsp-plugins-lv2 calf-plugins

cmake --preset tests -B "$build" >/dev/null
cmake --build "$build" --target Palvero_LV2 -j2 >/dev/null

bundles="$(cd "$build" && pwd)/Palvero_artefacts/Release/LV2"
ours="$(LV2_PATH="$bundles" lv2ls | head -n 1)"
[ -n "$ours" ] || { echo "no LV2 plug-in found in $bundles" >&2; exit 1; }

host="$build/bench/lv2-timing-host"
mkdir -p "$(dirname "$host")"
g++ -std=c++17 -O2 -Wall -Wextra -I. bench/lv2/Lv2TimingHost.cpp tests/processor/oracle/TestProgramme.cpp \
    $(pkg-config --cflags --libs lilv-0) -o "$host"

others=(
    "http://gareus.org/oss/lv2/darc#stereo"            # x42 Dynamic Compressor, single band
    "http://calf.sourceforge.net/plugins/Compressor"   # Calf Compressor, single band
    "http://lsp-plug.in/plugins/lv2/compressor_stereo" # LSP Compressor Stereo, single band
    "urn:zamaudio:ZaMultiCompX2"                       # ZaMultiCompX2, three bands
    "http://lsp-plug.in/plugins/lv2/mb_compressor_stereo" # LSP Multiband Compressor Stereo
)

LV2_PATH="$bundles:${LV2_PATH:-$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2}" "$host" "$@" "$ours" \
    --env PALVERO_KERNEL=avx2 "$ours" --env PALVERO_KERNEL=baseline "$ours" --env PALVERO_REST=off "$ours" \
    "${others[@]}"
