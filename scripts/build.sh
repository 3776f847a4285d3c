#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default build/). Extra arguments go to CMake's configure
# step; TARGETS (space-separated) builds only those targets instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# The user's build and the test build compile the same framework code with the same flags: with
# paths taken relative to the repository, the compiler cache serves one from the other.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$@"
if [ -n "${TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$BUILD_DIR" -j "$JOBS" --target $TARGETS
else
    cmake --build "$BUILD_DIR" -j "$JOBS"
fi
