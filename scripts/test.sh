#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds everything into build-tests/ (the
# "tests" variant of CMakePresets.json) and runs the whole suite under a virtual X display (the
# editor tests need one). build/ is left to the user's own build (scripts/demo.sh, cmake --install).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
PRESET=tests scripts/build.sh
cd build-tests
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j 2 "$@"
