#!/usr/bin/env bash
# Every figure of the README's engine section in one command: where the glue kernel's time goes
# in each of its builds (palvero_kernel_stages), Palvero's LV2 beside the LV2 compressors Debian
# packages on music and on silence at rest with each kernel build (bench/compare-lv2.sh), and the
# Windows VST 2 and VST3 under Wine beside the Linux ones (bench/compare-windows.sh, when a Windows
# build exists). Run by hand on an otherwise idle machine, pinned to one core:
#   taskset -c N bench/report.sh [BUILD_DIR] [WIN_BUILD_DIR] [--seconds S] [--rounds N]
# BUILD_DIR is the Linux build (default build-tests), WIN_BUILD_DIR the Windows build of
# scripts/build-windows.sh (default build-win).
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-tests"
win_build="build-win"
if [ "$#" -gt 0 ] && [ "${1#--}" = "$1" ]; then build="$1"; shift; fi
if [ "$#" -gt 0 ] && [ "${1#--}" = "$1" ]; then win_build="$1"; shift; fi
seconds=5
rounds=7
while [ "$#" -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

echo "== machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"

cmake --build "$build" --target palvero_kernel_stages -j2 >/dev/null
echo "== the glue kernel, stage by stage"
"$build/bench/palvero_kernel_stages" --seconds "$seconds" --rounds "$rounds"

echo "== LV2 plug-ins, music and silence at rest"
bench/compare-lv2.sh "$build" --seconds "$seconds" --rounds "$rounds"

if [ -f "$win_build/CMakeCache.txt" ]; then
    echo "== Windows plug-ins under Wine beside the Linux ones"
    bench/compare-windows.sh "$build" "$win_build" --seconds "$seconds" --rounds 3 --runs 3
else
    echo "== no Windows build in $win_build (scripts/build-windows.sh makes one): Windows figures left out"
fi
echo "== load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
