#!/usr/bin/env bash
# Instructions per stereo frame of each benchmark variant, counted by callgrind: stable on a
# busy machine where wall and CPU times are not. Runs every variant twice with different block
# counts and divides the difference, so set-up and start-up costs cancel out.
#   bench/callgrind.sh [BUILD_DIR] [VARIANT...]
# Valgrind 3.19 has no AVX-512: the processor it presents lacks it, so the engine falls back to
# its AVX2 build there; the last column says which kernel build each variant ran.
set -euo pipefail

build="${1:-build-tests}"
shift || true
bench="$build/bench/palvero_bench"
[ -x "$bench" ] || { echo "no $bench: build the palvero_bench target first" >&2; exit 1; }
"$(dirname "$0")/../scripts/install-deps.sh" --only valgrind

if [ "$#" -eq 0 ]; then
    set -- "literal engine/default" "literal engine/extreme" \
           "engine, AVX-512 build/default" "engine, AVX-512 build/extreme" \
           "engine, AVX2 build/default" "engine, AVX2 build/extreme" \
           "engine, baseline build/default" "engine, baseline build/extreme" \
           "engine, knobs moving/default" \
           "processBlock float/default" "processBlock float/extreme" \
           "processBlock double/default" "processBlock double/extreme"
fi

few=40
many=140
frames=$(( (many - few) * 512 ))
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$bench" --probe "$1" "$2" >"$out/probe" 2>/dev/null
    sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/cg"
}

printf '%-32s %14s  %s\n' "variant" "instr/frame" "kernel run"
for variant in "$@"; do
    a=$(instructions "$variant" "$few")
    b=$(instructions "$variant" "$many")
    kernel=$(sed -n 's/^kernel: //p' "$out/probe")
    awk -v a="$a" -v b="$b" -v f="$frames" -v name="$variant" -v k="$kernel" 'BEGIN { printf "%-32s %14.1f  %s\n", name, (b - a) / f, k }'
done
