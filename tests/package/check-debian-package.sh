#!/usr/bin/env bash
# The Debian package as a user's system receives it: its control fields, its contents, lintian's
# verdict (no errors), the maker's update address inside (never a test address), and the
# plug-ins unpacked into a scratch root loading and running in the test host.
#   tests/package/check-debian-package.sh PACKAGE.deb HOST_CHECK
set -euo pipefail
deb=${1:?usage: check-debian-package.sh PACKAGE.deb HOST_CHECK}
host_check=${2:?usage: check-debian-package.sh PACKAGE.deb HOST_CHECK}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(basename "$deb")" = "palvero_1.0.1_amd64.deb" ] || fail "package file is named $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "palvero" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "1.0.1" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "amd64" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = "sound" ] || fail "Section: $(field Section)"
field Maintainer | grep -q '^KORVEN-SONA <.*@.*>$' || fail "Maintainer: $(field Maintainer)"
# Dependencies found from the binaries themselves.
for library in libc6 libstdc++6 libcurl4 libfreetype6; do
    field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done
[ "$(field Description | wc -l)" -gt 3 ] || fail "no extended description"
# The standalone app loads the JACK library only at run time, where there is one: the package
# installs without JACK, suggests a JACK server, and says the app plays through JACK.
! grep -q libjack <<< "$(field Depends)" || fail "Depends names the JACK library: $(field Depends)"
grep -q 'jackd2' <<< "$(field Suggests)" || fail "Suggests names no JACK server: $(field Suggests)"
grep -q 'JACK' <<< "$(field Description)" || fail "the description does not say the standalone app plays through JACK"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for path in ./usr/bin/palvero ./usr/bin/palvero-render \
            ./usr/lib/vst3/Palvero.vst3/Contents/x86_64-linux/Palvero.so \
            ./usr/lib/lv2/Palvero.lv2/manifest.ttl ./usr/lib/lv2/Palvero.lv2/libPalvero.so \
            ./usr/lib/vst/Palvero.so ./usr/share/applications/palvero.desktop \
            ./usr/share/doc/palvero/copyright ./usr/share/doc/palvero/changelog.gz \
            ./usr/share/man/man1/palvero.1.gz ./usr/share/man/man1/palvero-render.1.gz; do
    grep -qx "$path" <<< "$contents" || fail "not in the package: $path"
done
# The CLAP, when the package was built with the CLAP wrapper (its description then names it).
if field Description | grep -q CLAP; then
    grep -qx ./usr/lib/clap/Palvero.clap <<< "$contents" || fail "the description names the CLAP but the package lacks usr/lib/clap/Palvero.clap"
fi
if grep -q '^\./usr/local\|^\./home\|^\./work\|^\./tmp' <<< "$contents"; then
    fail "files outside /usr: $(grep '^\./usr/local\|^\./home\|^\./work\|^\./tmp' <<< "$contents" | head -n 3)"
fi

# lintian's errors fail the package; its warnings are printed for the record.
lintian --tag-display-limit 0 "$deb" > "$scratch/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$scratch/lintian.txt" || true
if grep -q '^E: ' "$scratch/lintian.txt"; then
    fail "lintian reports errors"
fi

root="$scratch/root"
dpkg-deb --extract "$deb" "$root"

# What users install asks the maker's site, never the address the tests use.
test_address=$(sed -n 's/.*"PALVERO_UPDATE_URL": "\(.*\)".*/\1/p' "$(dirname "$0")/../../CMakePresets.json")
[ -n "$test_address" ] || fail "no test update address found in CMakePresets.json"
packaged_modules=(usr/lib/vst3/Palvero.vst3/Contents/x86_64-linux/Palvero.so usr/lib/lv2/Palvero.lv2/libPalvero.so usr/lib/vst/Palvero.so)
[ ! -f "$root/usr/lib/clap/Palvero.clap" ] || packaged_modules+=(usr/lib/clap/Palvero.clap)
for module in "${packaged_modules[@]}"; do
    grep -q "https://korven-sona.com" "$root/$module" || fail "$module does not carry the maker's update address"
    ! grep -qF "$test_address" "$root/$module" || fail "$module carries the tests' loopback update address"
done

# Each format, unpacked, loads, processes, restores its state and reports its identity in the
# framework's host. The host runs without a network, so the plug-ins' update queries fail at once.
run_isolated() {
    if unshare --net true 2>/dev/null; then unshare --net "$@"; else "$@"; fi
}
for plugin in usr/lib/vst3/Palvero.vst3 usr/lib/lv2/Palvero.lv2 usr/lib/vst/Palvero.so; do
    if ! run_isolated "$host_check" check "$root/$plugin" "$scratch/host-check/$(basename "$plugin")" > "$scratch/host.log" 2>&1; then
        fail "$plugin from the package does not pass the host check: $(tail -n 5 "$scratch/host.log")"
    fi
done

# The framework's host has no CLAP hosting: Qtractor's own plug-in scanner loads the CLAP from the
# package and reads its description (name, 2 in / 2 out, six parameters, a panel).
if [ -f "$root/usr/lib/clap/Palvero.clap" ]; then
    clap_scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
    if [ -x "$clap_scanner" ]; then
        scanned=$(echo "CLAP:$root/usr/lib/clap/Palvero.clap" | run_isolated timeout 60 "$clap_scanner" 2>/dev/null | grep '^CLAP|' || true)
        if grep -q '^CLAP|Palvero|2:2|0:0|6:0|GUI' <<< "$scanned"; then
            clap_note=", the CLAP loads in Qtractor's scanner"
        else
            fail "the packaged CLAP does not load in Qtractor's scanner as Palvero with 2:2 channels, six parameters and a panel: ${scanned:-nothing}"
        fi
    else
        echo "note: Qtractor's plug-in scanner is not installed; the packaged CLAP was not loaded"
    fi
fi

app_libraries=$(readelf --dynamic "$root/usr/bin/palvero" | grep NEEDED) || fail "usr/bin/palvero names no libraries it needs"
if grep -q libjack <<< "$app_libraries"; then
    fail "usr/bin/palvero links the JACK library, so it would not start where JACK is not installed"
fi

"$root/usr/bin/palvero-render" --demo "$scratch/dry.wav" "$scratch/wet.wav" > "$scratch/render.log" 2>&1 \
    || fail "palvero-render from the package did not run: $(cat "$scratch/render.log")"

if [ "$failures" -ne 0 ]; then
    echo "Debian package: $failures check(s) failed"
    exit 1
fi
echo "Debian package: fields, contents and lintian (no errors) as expected; VST3, LV2 and VST 2 from it pass the host check${clap_note:-}"
