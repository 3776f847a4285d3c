#!/usr/bin/env bash
# Times the Windows VST 2 and VST3 (clang in MSVC mode, JUCE 8) under Wine beside the Linux ones
# on the same machine, with the same block host of our own (bench/plugin-timing) built for each:
# the music mix and silence at rest, 48 kHz, 512-frame blocks, every plug-in at its defaults. The
# VST 2 runs with the kernel build it picks and with each build forced (PALVERO_KERNEL): the build
# a plug-in picks is the one whose forced time its own time matches. The Linux host and the Wine
# host take turns, --runs times each; the table gives the medians over all their rounds and the
# Windows cost over the Linux cost. Run by hand, not in CI, pinned to one idle core:
#   taskset -c N bench/compare-windows.sh [BUILD_DIR] [WIN_BUILD_DIR] [--seconds S] [--rounds N] [--settle S] [--runs K]
# BUILD_DIR is a configured Linux build (default build-tests), WIN_BUILD_DIR a Windows build made
# by scripts/build-windows.sh (default build-win); the plug-ins and the hosts are brought up to date
# in both first.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-tests"
win_build="build-win"
if [ "$#" -gt 0 ] && [ "${1#--}" = "$1" ]; then build="$1"; shift; fi
if [ "$#" -gt 0 ] && [ "${1#--}" = "$1" ]; then win_build="$1"; shift; fi
runs=3
host_options=()
while [ "$#" -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        *) host_options+=("$1" "$2"); shift 2 ;;
    esac
done
[ -f "$win_build/CMakeCache.txt" ] || { echo "no Windows build in $win_build: run scripts/build-windows.sh first" >&2; exit 1; }

cmake --build "$build" --target Palvero_VST Palvero_VST3 palvero_timing_host -j2 >/dev/null
PATH="$(pwd)/windows/sysroot/bin:$PATH" cmake --build "$win_build" --target Palvero_VST Palvero_VST3 palvero_timing_host -j2 >/dev/null

linux_host="$build/bench/palvero_timing_host"
linux_vst2="$build/Palvero_artefacts/Release/VST/Palvero.so"
linux_vst3="$build/Palvero_artefacts/Release/VST3/Palvero.vst3"
win_host="$win_build/palvero_timing_host_artefacts/Release/palvero_timing_host.exe"
win_vst2="$(pwd)/$win_build/palvero/Palvero_artefacts/Release/VST/Palvero.dll"
win_vst3="$(pwd)/$win_build/palvero/Palvero_artefacts/Release/VST3/Palvero.vst3/Contents/x86_64-win/Palvero.vst3"

# The plug-ins ask the maker's site for updates when they start: under Wine they run in a network
# namespace of their own with nothing but a loopback interface, as in the Windows tests.
wine_runner=(wine)
for options in "--net" "--map-root-user --net"; do
    # shellcheck disable=SC2086  # the options are words
    if unshare $options true 2>/dev/null; then wine_runner=(unshare $options wine); break; fi
done
export WINEPREFIX="$(pwd)/$win_build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

variants() { # the plug-in arguments for one platform: VST 2 module, VST3 module
    echo "$1" --env PALVERO_KERNEL=avx512 "$1" --env PALVERO_KERNEL=avx2 "$1" --env PALVERO_KERNEL=baseline "$1" "$2"
}

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for run in $(seq "$runs"); do
    # shellcheck disable=SC2046  # variants gives separate words
    "$linux_host" "${host_options[@]}" $(variants "$linux_vst2" "$linux_vst3") \
        | sed -n -e 's/^result\t/Linux\t/p' -e 's/^runtime\t/runtime Linux\t/p' >>"$results"
    # shellcheck disable=SC2046
    "${wine_runner[@]}" "$win_host" "${host_options[@]}" $(variants "$win_vst2" "$win_vst3") 2>/dev/null | tr -d '\r' \
        | sed -n -e 's/^result\t/Windows\t/p' -e 's/^runtime\t/runtime Windows\t/p' >>"$results"
    echo "run $run of $runs done" >&2
done

echo "Windows plug-ins (clang in MSVC mode, JUCE 8) under Wine beside the Linux ones, the same timing host built for each:"
echo "ns per stereo frame, 48 kHz, 512-frame blocks, medians of $runs runs of each host"
awk -F '\t' '
    function median(list,    n, values, i, j, t) {
        n = split(list, values, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
        return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    $1 ~ /^runtime / { platform = substr($1, 9); copies[platform] = copies[platform] " " $2; next }
    { if (!($2 in seen)) { seen[$2] = 1; order[++count] = $2 }
      music[$1, $2] = music[$1, $2] " " $3; silence[$1, $2] = silence[$1, $2] " " $4 }
    END {
        printf "%-32s %10s %10s %8s   %10s %10s %8s\n", "plug-in", "Linux", "Windows", "Win/Lin", "silence L", "silence W", "Win/Lin"
        for (i = 1; i <= count; i++) {
            name = order[i]
            lm = median(music["Linux", name]); wm = median(music["Windows", name])
            ls = median(silence["Linux", name]); ws = median(silence["Windows", name])
            printf "%-32s %10.2f %10.2f %7.2fx   %10.2f %10.2f %7.2fx\n", name, lm, wm, wm / lm, ls, ws, ws / ls
        }
        if (("Linux" in copies) && ("Windows" in copies)) {
            print ""
            print "The C runtime under each host (glibc; Wine'"'"'s vcruntime140), ns a call, at the size the framework'"'"'s VST3"
            print "wrapper copies four times every block (each channel into its own buffer and back):"
            printf "%-32s %10s %10s %8s\n", "", "Linux", "Windows", "Win/Lin"
            lc = median(copies["Linux"]); wc = median(copies["Windows"])
            printf "%-32s %10.2f %10.2f %7.2fx\n", "memcpy, 2 KB", lc, wc, wc / lc
        }
    }' "$results"
