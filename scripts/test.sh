#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds everything into build-tests/ and
# runs the whole suite under a virtual X display (the editor tests need one). build/ is left to
# the user's own build (scripts/demo.sh, cmake --install).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The plug-in binaries that the host tests load ask a loopback address that refuses at once,
# so the test run never waits for, or reaches, the real update server.
BUILD_DIR=build-tests scripts/build.sh -DPALVERO_UPDATE_URL=https://127.0.0.1:1
cd build-tests
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j 2 "$@"
