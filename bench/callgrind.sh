#!/usr/bin/env bash
# Instructions per stereo frame of each benchmark variant, counted by callgrind: stable on a
# busy machine where wall and CPU times are not. Runs every variant twice with different block
# counts and divides the difference, so set-up and start-up costs cancel out.
#   bench/callgrind.sh [BUILD_DIR] [VARIANT...]
set -euo pipefail

build="${1:-build-tests}"
shift || true
bench="$build/bench/palvero_bench"
[ -x "$bench" ] || { echo "no $bench: build the palvero_bench target first" >&2; exit 1; }
"$(dirname "$0")/../scripts/install-deps.sh" --only valgrind

if [ "$#" -eq 0 ]; then
    set -- "literal engine/default" "literal engine/extreme" \
           "engine/default" "engine/extreme" \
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
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$bench" --probe "$1" "$2" >/dev/null 2>&1
    sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/cg"
}

printf '%-32s %14s\n' "variant" "instr/frame"
for variant in "$@"; do
    a=$(instructions "$variant" "$few")
    b=$(instructions "$variant" "$many")
    awk -v a="$a" -v b="$b" -v f="$frames" -v name="$variant" 'BEGIN { printf "%-32s %14.1f\n", name, (b - a) / f }'
done
