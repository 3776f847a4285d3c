#!/usr/bin/env bash
# Fresh machine to first sound: installs only what building needs, builds the plug-ins and the
# render tool into build/ (what a user installs: the maker's update address, no tests), then
# renders a file (or the built-in demo signal) through the plug-in's processor and prints the
# report.
#   scripts/demo.sh [IN.wav [OUT.wav]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build
# -U forgets an update address an earlier configuration of build/ kept.
TARGETS="Palvero_All palvero-render palvero_install_data" scripts/build.sh -UPALVERO_UPDATE_URL
render=build/tools/palvero-render
mkdir -p out
if [ $# -ge 1 ]; then
    "$render" "$1" "${2:-out/palvero-render.wav}"
else
    "$render" --demo out/demo-dry.wav out/demo-palvero.wav
fi
