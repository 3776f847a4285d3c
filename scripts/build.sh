#!/usr/bin/env bash
# Configures and builds one of the build variants in CMakePresets.json: PRESET, default "default"
# (what a user installs, in build/). BUILD_DIR puts the variant in another folder; extra arguments
# go to CMake's configure step; TARGETS (space-separated) builds only those targets.
#   PRESET=tests scripts/build.sh                 everything with tests, in build-tests/
#   TARGETS=Palvero_VST3 scripts/build.sh         the VST3 plug-in as released, in build/
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET=${PRESET:-default}
JOBS=${JOBS:-$(nproc)}
# The variants compile the same framework code with the same flags: with paths taken relative to
# the repository, the compiler cache serves one build folder from another.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}

if [ -n "${BUILD_DIR:-}" ]; then
    cmake --preset "$PRESET" -B "$BUILD_DIR" "$@"
    build=(--build "$BUILD_DIR")
else
    cmake --preset "$PRESET" "$@"
    build=(--build --preset "$PRESET")
fi
targets=()
# shellcheck disable=SC2206  # a list of target names
if [ -n "${TARGETS:-}" ]; then targets=(--target $TARGETS); fi
cmake "${build[@]}" -j "$JOBS" "${targets[@]}"
