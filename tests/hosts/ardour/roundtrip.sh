#!/usr/bin/env bash
# Palvero in a real DAW: an Ardour session made, saved, reopened and exported headless, for one
# plug-in format. See README.md beside this file.
#   tests/hosts/ardour/roundtrip.sh FORMAT PLUGIN RENDER_TOOL WORK_DIR
# FORMAT is LV2, VST3 or VST (the VST 2 build); PLUGIN the built bundle or module of that
# format; RENDER_TOOL the built palvero-render; WORK_DIR a scratch folder (emptied first).
# Exits 0 when every check passed, 1 when one failed, 77 when ardour7-lua is not installed.
set -uo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 FORMAT PLUGIN RENDER_TOOL WORK_DIR" >&2
    exit 2
fi
format=$1 plugin=$2 render=$3 work=$4

if ! command -v ardour7-lua >/dev/null 2>&1; then
    echo "SKIP: ardour7-lua is not installed (scripts/install-deps.sh installs Debian's ardour package)"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
case "$format" in
    LV2|VST3|VST) ;;
    *) echo "unknown format $format" >&2; exit 2 ;;
esac
for f in "$plugin" "$render"; do
    if [ ! -e "$f" ]; then echo "FAIL: $f is not built"; exit 1; fi
done

# Each Ardour run gets this long; the whole round trip takes about fifteen seconds.
ardour_timeout=45
# An export takes about three seconds; Ardour 7.3's exporter now and then never finishes.
export_timeout=20
export_tries=3
started=$(date +%s%N)

rm -rf "$work"
mkdir -p "$work/config" "$work/cache" "$work/data" "$work/no-plugins" "$work/export"
work=$(cd "$work" && pwd)

# Ardour's configuration and plug-in caches in the scratch folder, never the user's own. Ardour
# sees only the plug-in under test: the search path of its format is the build folder, the other
# two are empty.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export LV2_PATH="$work/no-plugins" VST3_PATH="$work/no-plugins" LXVST_PATH="$work/no-plugins"
plugin_dir=$(dirname "$plugin")
case "$format" in
    LV2)  export LV2_PATH="$plugin_dir" ;;
    VST3) export VST3_PATH="$plugin_dir" ;;
    VST)  export LXVST_PATH="$plugin_dir" ;;
esac
export LUA_PATH="$here/?.lua;;"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Runs an ardour7-lua script; its output goes to LOG and to stdout. It passed if the script got
# to its end (PHASE-DONE) with no failed check and Ardour then closed by itself with status 0;
# lua_problem says what else went wrong.
try_lua() {
    local log=$1; shift
    local script rc
    script=$(basename "$1")
    timeout -k 5 "$ardour_timeout" ardour7-lua "$@" </dev/null >"$log" 2>&1
    rc=$?
    sed 's/^/    /' "$log"
    lua_problem=""
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
        lua_problem="$script did not finish within ${ardour_timeout} s and was stopped"
    elif ! grep -q '^PHASE-DONE' "$log"; then
        lua_problem="$script stopped before its end (exit status $rc)"
    elif [ $rc -ne 0 ]; then
        lua_problem="Ardour exited with status $rc after $script finished"
    fi
    [ -z "$lua_problem" ] && ! grep -q '^CHECK FAIL' "$log"
}

# The same, and anything that went wrong fails the test.
run_lua() {
    try_lua "$@" && return 0
    if [ -n "$lua_problem" ]; then fail "$lua_problem"; fi
    failed=1
}

# Ardour's headless session finds VST3 and VST 2 plug-ins only in its scan cache: the scanners
# that Ardour itself runs put them there.
ardour_lib=$(sed -n 's/^export ARDOUR_DLL_PATH=//p' "$(command -v ardour7-lua)")
ardour_lib=${ardour_lib:-/usr/lib/ardour7}
scan() {
    echo "== $1 $plugin"
    if ! LD_LIBRARY_PATH="$ardour_lib" timeout -k 5 60 "$ardour_lib/$1" -f "$plugin" 2>&1 | sed 's/^/    /'; then
        fail "$1 could not scan $plugin"
    fi
}
case "$format" in
    VST3) scan ardour-vst3-scanner ;;
    VST)  scan ardour-vst-scanner ;;
esac

echo "== the test programme and palvero-render's renders of it"
run_lua "$work/signal.log" "$here/make-signal.lua" "$work/programme.wav"
"$render" "$work/programme.wav" "$work/render-amount-0.8.wav" --amount 0.8 --bits 32 >"$work/render.log" 2>&1 \
    || fail "palvero-render --amount 0.8 failed: $(cat "$work/render.log")"
"$render" "$work/programme.wav" "$work/render-defaults.wav" --bits 32 >>"$work/render.log" 2>&1 \
    || fail "palvero-render at the default settings failed: $(cat "$work/render.log")"
sed 's/^/    /' "$work/render.log"

session="$work/session"
if [ $failed -eq 0 ]; then
    echo "== $format: new session, Palvero inserted, Amount set to 0.8, saved"
    run_lua "$work/make-session.log" "$here/make-session.lua" "$session" palvero "$format" "$work/programme.wav"
fi
if [ -f "$session/palvero.ardour" ] && grep -q '^PHASE-DONE' "$work/make-session.log" 2>/dev/null; then
    echo "== $format: session reopened, values read back"
    run_lua "$work/reopen.log" "$here/reopen.lua" "$session" palvero "$format"

    # Ardour's own exporter on the saved session: the master bus over the session's range, as
    # 32-bit float WAV, compared with palvero-render. Ardour 7.3's exporter now and then corrupts
    # its own memory (README.md): an export that did not finish, or that differs, is tried again,
    # and each try is reported.
    exported=0 matched="" diffs=""
    for try in $(seq 1 $export_tries); do
        echo "== $format: session exported with ardour7-export (try $try)"
        rm -f "$work/export/roundtrip.wav"
        timeout -k 5 "$export_timeout" ardour7-export --bitdepth float --output "$work/export/roundtrip.wav" \
            "$session" palvero </dev/null >"$work/export-$try.out" 2>&1
        rc=$?
        sed 's/^/    /' "$work/export-$try.out"
        if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
            echo "NOTE: ardour7-export try $try did not finish within ${export_timeout} s"
            continue
        elif [ $rc -ne 0 ] || ! grep -q 'Done' "$work/export-$try.out" || [ ! -f "$work/export/roundtrip.wav" ]; then
            echo "NOTE: ardour7-export try $try ended with status $rc"
            continue
        fi
        exported=$((exported + 1))
        echo "== $format: export (try $try) against palvero-render --amount 0.8"
        if try_lua "$work/compare-$try.txt" "$here/compare.lua" "$work/export/roundtrip.wav" \
                "$work/render-amount-0.8.wav" "$work/render-defaults.wav"; then
            matched="on try $try"
        fi
        diffs="$diffs${diffs:+, }$(sed -n 's/^MAXDIFF //p' "$work/compare-$try.txt")"
        cp "$work/compare-$try.txt" "$work/compare.log"
        [ -n "$matched" ] && break
        echo "NOTE: the export of try $try ${lua_problem:-differs from palvero-render}"
    done
    if [ $exported -eq 0 ]; then
        fail "ardour7-export did not export the session in $export_tries tries"
    elif [ -z "$matched" ]; then
        fail "no export matched palvero-render in $export_tries tries"
    fi
elif [ $failed -eq 0 ]; then
    fail "the session was not made"
fi

# A second session where nothing is touched: made, saved and reopened, every value read back
# should be the plug-in's default. Its audio is the same as the defaults' render, so it is not
# exported.
untouched="$work/untouched"
if [ -f "$work/programme.wav" ]; then
    echo "== $format: new session, Palvero inserted, nothing touched, saved"
    run_lua "$work/make-untouched.log" "$here/make-session.lua" "$untouched" palvero "$format" "$work/programme.wav" untouched
    if [ -f "$untouched/palvero.ardour" ] && grep -q '^PHASE-DONE' "$work/make-untouched.log"; then
        echo "== $format: untouched session reopened, values read back"
        run_lua "$work/reopen-untouched.log" "$here/reopen.lua" "$untouched" palvero "$format" untouched
    else
        fail "the untouched session was not made"
    fi
fi

# Ardour's control readings after reopening, parameter=value.
readings() {
    sed -n "s/^READ \([^ ]*\) \([^ ]*\) $2\$/\1=\2/p" "$1" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'
}

elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
elapsed=$(printf '%d.%01d' $((elapsed_ms / 1000)) $((elapsed_ms % 1000 / 100)))
restored_control=$(sed -n 's/^RESTORED control //p' "$work/reopen.log" 2>/dev/null)
restored_state=$(sed -n 's/^RESTORED state //p' "$work/reopen.log" 2>/dev/null)
checks_failed=$(cat "$work"/*.log 2>/dev/null | grep -c '^CHECK FAIL')
known=$(cat "$work"/*.log 2>/dev/null | grep -c '^KNOWN')
echo "== $format round trip: Amount after reopening: Ardour's control ${restored_control:-not read}," \
     "plug-in state ${restored_state:-not read}; largest difference to palvero-render ${diffs:-not measured}" \
     "(export matched ${matched:-on no try}); ${checks_failed} checks failed; ${known} known wrong control readings; ${elapsed} s"
echo "== $format: Ardour's controls after reopening, Amount set: $(readings "$work/reopen.log" "after reopening")"
echo "== $format: Ardour's controls after reopening, untouched: $(readings "$work/reopen-untouched.log" "after reopening untouched")"
if [ $failed -ne 0 ]; then
    echo "FAILED"
    exit 1
fi
echo "PASSED"
