#!/usr/bin/env bash
# Measures the processor and redraws the user manual's figures: builds palvero-plots into
# $BUILD_DIR (default build/) and writes docs/manual/*.png with it, printing the figures' numbers
# as they are measured.
#   scripts/plots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The figures are lettered with DejaVu Sans, read from its font files.
scripts/install-deps.sh --build fonts-dejavu-core

export BUILD_DIR=${BUILD_DIR:-build}
# A build folder that is already configured keeps its settings; a new one leaves out the tests
# and benchmarks, as the demo's build does.
configure=()
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    configure=(-DPALVERO_BUILD_TESTS=OFF -DPALVERO_BUILD_BENCHMARKS=OFF)
fi
TARGETS=palvero-plots scripts/build.sh -DPALVERO_BUILD_TOOLS=ON "${configure[@]}"
"$BUILD_DIR/tools/palvero-plots" docs/manual
