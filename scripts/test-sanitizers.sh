#!/usr/bin/env bash
# Builds the whole project, the framework's modules and the plug-in binaries included, with a
# sanitizer, then runs the test suite under a virtual X display (the panel tests need one). Any
# sanitizer report fails the test that caused it.
#
# The compiler is g++ (CMakePresets.json says why).
#
#   scripts/test-sanitizers.sh asan [ctest options]   AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)
#   scripts/test-sanitizers.sh tsan [ctest options]   ThreadSanitizer (build-tsan)
#
# ctest options pass through. SANITIZER_TARGETS builds only the targets named (default: all), so
# the concurrency stress alone under ThreadSanitizer is
#   SANITIZER_TARGETS=palvero_concurrency_tests scripts/test-sanitizers.sh tsan -R ConcurrentHost
# SANITIZER_BUILD_DIR overrides the build folder, JOBS the parallel jobs, PALVERO_STRESS_SECONDS
# the length of the concurrency stress (default 10 s).
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-}
shift || true
jobs=${JOBS:-$(nproc)}
suppressions="$(pwd)/scripts/sanitizers"

case "$kind" in
    asan) build=${SANITIZER_BUILD_DIR:-build-asan} ;;
    tsan) build=${SANITIZER_BUILD_DIR:-build-tsan} ;;
    *)
        echo "usage: $0 asan|tsan [ctest options]" >&2
        exit 2
        ;;
esac

scripts/install-deps.sh

# Set before the build too: the build lists each test program's tests by running it, and a program
# that lists them on its own virtual display opens an X connection there, which the suppressions
# name.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=$suppressions/asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$suppressions/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp}

# The compiler, flags and the offline update address are the "asan" and "tsan" variants in
# CMakePresets.json.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset "$kind" -B "$build"
fi
if [ -n "${SANITIZER_TARGETS:-}" ]; then
    # shellcheck disable=SC2086  # a list of target names
    cmake --build "$build" -j "$jobs" --target $SANITIZER_TARGETS
else
    cmake --build "$build" -j "$jobs"
fi

cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 2 "$@"
