#!/usr/bin/env bash
# `cmake --install` of a built folder: every file where Linux hosts and desktops look for it, the
# plug-in modules not executable, and an install prefix that cannot be written refused with
# CMake's error instead of a half-done install reported as success.
#   tests/package/check-install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-install.sh BUILD_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"

expected_files=(
    bin/palvero
    bin/palvero-render
    lib/vst3/Palvero.vst3/Contents/x86_64-linux/Palvero.so
    lib/lv2/Palvero.lv2/manifest.ttl
    lib/lv2/Palvero.lv2/dsp.ttl
    lib/lv2/Palvero.lv2/libPalvero.so
    lib/vst/Palvero.so
    share/applications/palvero.desktop
    share/icons/hicolor/scalable/apps/palvero.svg
    share/man/man1/palvero.1.gz
    share/man/man1/palvero-render.1.gz
    share/doc/palvero/README.md
    share/doc/palvero/copyright
    share/doc/palvero/changelog.gz
)
plugin_modules=(lib/vst3/Palvero.vst3/Contents/x86_64-linux/Palvero.so lib/lv2/Palvero.lv2/libPalvero.so lib/vst/Palvero.so)
# The CLAP is built where the build was given the CLAP wrapper.
if grep -q '^PALVERO_CLAP_JUCE_EXTENSIONS_DIR:PATH=.' "$build/CMakeCache.txt"; then
    expected_files+=(lib/clap/Palvero.clap)
    plugin_modules+=(lib/clap/Palvero.clap)
fi

for file in "${expected_files[@]}"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done

for program in bin/palvero bin/palvero-render; do
    [ -x "$prefix/$program" ] || fail "$program is not executable"
done
for module in "${plugin_modules[@]}"; do
    [ ! -x "$prefix/$module" ] || fail "$module is executable"
done

# Nothing beyond the expected files (a test or benchmark program, say).
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "${expected_files[@]}" "lib/lv2/Palvero.lv2/ui.ttl" | sort)
extra=$(comm -23 <(echo "$installed") <(echo "$expected"))
[ -z "$extra" ] || fail "installed beyond the expected files: $extra"

# The installed render tool runs from its new place.
"$prefix/bin/palvero-render" --demo "$scratch/dry.wav" "$scratch/wet.wav" > "$scratch/render.log" 2>&1 \
    || fail "the installed palvero-render did not run: $(cat "$scratch/render.log")"

# A prefix that cannot be written: here a file stands where lib/ must be made.
blocked="$scratch/blocked"
mkdir -p "$blocked"
touch "$blocked/lib"
if cmake --install "$build" --prefix "$blocked" > "$scratch/blocked.log" 2>&1; then
    fail "installing into a prefix whose lib/ cannot be made reported success"
elif ! grep -q "CMake Error" "$scratch/blocked.log"; then
    fail "no CMake error for the prefix that cannot be written: $(tail -n 3 "$scratch/blocked.log")"
fi

if [ "$failures" -ne 0 ]; then
    echo "cmake --install: $failures check(s) failed"
    exit 1
fi
echo "cmake --install: ${#expected_files[@]} files where they belong; an unwritable prefix is refused"
