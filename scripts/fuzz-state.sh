#!/usr/bin/env bash
# Fuzzes the saved-state restore (setStateInformation) with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the committed seed blocks in tests/fuzz/corpus/state.
#
#   scripts/fuzz-state.sh [SECONDS] [extra libFuzzer options...]
#
# SECONDS defaults to 60. The build goes to $FUZZ_BUILD_DIR (default build-fuzz), configured with
# clang. Inputs that found new coverage collect in $FUZZ_BUILD_DIR/state-corpus (kept between
# runs; the committed seeds are never written to); a failing input is saved in
# $FUZZ_BUILD_DIR/fuzz-artifacts/ and the script exits non-zero.
# Rerun one input: $FUZZ_BUILD_DIR/fuzz/palvero_state_fuzzer <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${JOBS:-$(nproc)}

# clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer: the "fuzz" variant in
# CMakePresets.json.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset fuzz -B "$build"
fi
cmake --build "$build" -j "$jobs" --target palvero_state_fuzzer

corpus="$build/state-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

"$build/fuzz/palvero_state_fuzzer" \
    -max_total_time="$seconds" \
    -max_len=8192 \
    -timeout=10 \
    -print_final_stats=1 \
    -dict=tests/fuzz/state.dict \
    -artifact_prefix="$artifacts/" \
    "$@" \
    "$corpus" tests/fuzz/corpus/state
