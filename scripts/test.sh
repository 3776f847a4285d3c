#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds, runs the whole suite under a
# virtual X display (the editor tests need one).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 2 "$@"
