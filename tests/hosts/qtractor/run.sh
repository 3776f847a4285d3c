#!/usr/bin/env bash
# Palvero in Qtractor, driven without a person: a session with the plug-in on the Master bus
# opened, its panel shown, Amount turned through Qtractor's own control, saved, reopened in a fresh
# Qtractor and played through. See README.md beside this file.
#   tests/hosts/qtractor/run.sh FORMAT PLUGIN RENDER_TOOL PLAY_RECORD PANEL_CHECK SEQ_STANDIN WORK_DIR
# FORMAT is CLAP, LV2 or VST (the VST 2 build); PLUGIN the built module or bundle of that format;
# RENDER_TOOL the built palvero-render; PLAY_RECORD, PANEL_CHECK and SEQ_STANDIN this folder's
# JACK client, panel check and ALSA-sequencer stand-in; WORK_DIR a scratch folder (emptied first).
# Exits 0 when every check passed, 1 when one failed, 77 when Qtractor, JACK or the desktop tools
# are not installed.
set -uo pipefail

if [ $# -ne 7 ]; then
    echo "usage: $0 FORMAT PLUGIN RENDER_TOOL PLAY_RECORD PANEL_CHECK SEQ_STANDIN WORK_DIR" >&2
    exit 2
fi
format=$1 plugin=$2 render=$3 play_record=$4 panel_check=$5 standin=$6 work=$7
case "$format" in
    CLAP|LV2|VST) ;;
    *) echo "unknown format $format" >&2; exit 2 ;;
esac

missing=""
for tool in qtractor jackd jack_lsp xvfb-run dbus-run-session gdbus xdotool; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' >/dev/null 2>&1 || missing="$missing python3-gi/gir1.2-atspi-2.0"
if [ -n "$missing" ]; then
    echo "SKIP: not installed:$missing (scripts/install-deps.sh installs them)"
    exit 77
fi

# A virtual display and a session bus of the run's own: Qtractor's windows, the plug-in's panel and
# the accessibility bus that shows Qtractor's widgets live and die with this run.
if [ -z "${PALVERO_QTRACTOR_RUN_INSIDE:-}" ]; then
    export PALVERO_QTRACTOR_RUN_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" dbus-run-session -- bash "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
for f in "$plugin" "$render" "$play_record" "$panel_check" "$standin"; do
    if [ ! -e "$f" ]; then echo "FAIL: $f is not built"; exit 1; fi
done

started=$(date +%s%N)
rm -rf "$work"
mkdir -p "$work/home" "$work/no-plugins" "$work/session"
work=$(cd "$work" && pwd)
session="$work/session/palvero.qtr"
form_title="Palvero - Master Out"
session_py() { python3 "$here/qtractor_session.py" "$@"; }
ui() { /usr/bin/python3 "$here/qtractor_ui.py" "$@"; }

failed=0 known=0
check() {   # check DESCRIPTION COMMAND...: a CHECK line, and a failed command fails the test
    local what=$1; shift
    if "$@"; then echo "CHECK ok: $what"; else echo "CHECK FAIL: $what"; failed=1; fi
}
fail() { echo "CHECK FAIL: $*"; failed=1; }
elapsed() { local ms=$(( ($(date +%s%N) - started) / 1000000 )); printf '%d.%01d s' $((ms / 1000)) $((ms % 1000 / 100)); }

# Qtractor's settings, caches and data in the scratch folder, never the user's. It sees only the
# plug-in under test: the folder of its format is the build's, every other one an empty folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
plugin_dir=$(dirname "$plugin")
clap_dir=$work/no-plugins lv2_dir=$work/no-plugins vst_dir=$work/no-plugins
case "$format" in
    CLAP) clap_dir=$plugin_dir ;;
    LV2)  lv2_dir=$plugin_dir ;;
    VST)  vst_dir=$plugin_dir ;;
esac
write_settings() {
    mkdir -p "$XDG_CONFIG_HOME/rncbc.org"
    cat >"$XDG_CONFIG_HOME/rncbc.org/Qtractor.conf" <<EOF
[Plugins]
ClapPaths=$clap_dir
Lv2Paths=$lv2_dir
Vst2Paths=$vst_dir
Vst3Paths=$work/no-plugins
LadspaPaths=$work/no-plugins
DssiPaths=$work/no-plugins
OpenEditor=true
[AutoSave]
Enabled=false
[Geometry]
qtractorMixer\\visible=true
EOF
}

# The JACK server of this run alone, on the dummy backend: no sound card, the same 512-frame cycles.
export JACK_DEFAULT_SERVER="palvero-qtractor-$$"
jackd_pid="" qtractor_pid=""
cleanup() {
    [ -n "$qtractor_pid" ] && kill -9 "$qtractor_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
}
trap cleanup EXIT
jackd -r -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 1 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done
if ! jack_lsp >/dev/null 2>&1; then
    sed 's/^/    /' "$work/jackd.log"
    echo "FAIL: the JACK server did not start"
    exit 1
fi

# Qt offers its widgets on the accessibility bus only if that bus is there when it starts.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null \
    || { echo "FAIL: no accessibility bus on the session bus"; exit 1; }

# Starts Qtractor on SESSION and waits until its Master bus is on the JACK server and Palvero
# shows in the mixer's Master strip.
start_qtractor() {
    local log=$1
    write_settings
    LD_PRELOAD="$standin" qtractor "$session" >"$log" 2>&1 &
    qtractor_pid=$!
    for _ in $(seq 1 100); do
        jack_lsp 2>/dev/null | grep -q '^Qtractor:Master/out_2$' && break
        kill -0 "$qtractor_pid" 2>/dev/null || break
        sleep 0.2
    done
    if ! jack_lsp 2>/dev/null | grep -q '^Qtractor:Master/out_2$'; then
        sed 's/^/    /' "$log"
        fail "Qtractor did not put its Master bus on the JACK server"
        return 1
    fi
    if ! item_at=$(ui item Palvero); then
        echo "$item_at"
        fail "Palvero is not in the mixer's Master strip"
        return 1
    fi
}

# Saves the session (Qtractor saves on SIGUSR1) and keeps a copy of what it wrote as COPY.
save_session() {
    local copy=$1
    touch -d '-1 second' "$work/before-save"
    kill -USR1 "$qtractor_pid"
    for _ in $(seq 1 50); do
        [ "$session" -nt "$work/before-save" ] && grep -q '</session>' "$session" && break
        sleep 0.2
    done
    sleep 0.3
    if [ ! "$session" -nt "$work/before-save" ]; then
        fail "Qtractor did not save the session when asked"
        return 1
    fi
    cp "$session" "$copy"
}

# A clean, saved session closes on SIGTERM with no question asked.
quit_qtractor() {
    kill -TERM "$qtractor_pid"
    for _ in $(seq 1 50); do kill -0 "$qtractor_pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$qtractor_pid" 2>/dev/null; then
        fail "Qtractor did not quit when asked"
        kill -9 "$qtractor_pid"
    fi
    wait "$qtractor_pid" 2>/dev/null
    qtractor_pid=""
}

# What a saved session holds for the plug-in: "PARAM name value" and "STATE id value" lines.
value_of() { sed -n "s/^$1 $2 //p" "$3"; }
# Whether the text NUMBER is VALUE within 1e-6.
same_value() { python3 -c 'import sys; sys.exit(0 if abs(float(sys.argv[1]) - float(sys.argv[2])) <= 1e-6 else 1)' "${1:-nan}" "$2" 2>/dev/null; }

# The six parameters by ID and the names hosts show, with their defaults.
ids=(dbEnable dbTrim dbAmount dbWide dbBass dbOut)
names=(Enable Trim Amount Wide Bass Out)
defaults=(1 1 0.5 0.3 0 0.5)

# Checks that the plug-in's saved state in READ (a read of a saved session) holds the defaults but
# Amount, which holds AMOUNT; and that Qtractor's own saved values, where it keeps them, agree.
check_saved() {
    local read=$1 amount=$2 when=$3 i want
    check "$when: Palvero is saved on the Master bus, activated" grep -q '^PLUGINS 1$' "$read"
    grep -q '^ACTIVATED 1$' "$read" || fail "$when: the saved plug-in is not activated"
    for i in "${!ids[@]}"; do
        want=${defaults[$i]}; [ "${ids[$i]}" = dbAmount ] && want=$amount
        same_value "$(value_of STATE "${ids[$i]}" "$read")" "$want" \
            || fail "$when: the plug-in's saved state holds ${ids[$i]} = $(value_of STATE "${ids[$i]}" "$read"), not $want"
        if [ "$format" != LV2 ]; then
            same_value "$(value_of PARAM "${names[$i]}" "$read")" "$want" \
                || fail "$when: Qtractor saved ${names[$i]} = $(value_of PARAM "${names[$i]}" "$read"), not $want"
        fi
    done
    echo "    saved state: $(grep '^STATE' "$read" | cut -d' ' -f2- | tr '\n' ' ')"
    [ "$format" != LV2 ] && echo "    Qtractor's saved values: $(grep '^PARAM' "$read" | cut -d' ' -f2- | tr '\n' ' ')"
    return 0
}

# Whether a control of Qtractor's form shows VALUE: its slider within one of its 10000 steps, and
# the value it writes beside it, where that is a number, within the last decimal it writes.
shows_value() {
    python3 - "$@" <<'EOF_PY'
import sys
position, text, want = sys.argv[1], sys.argv[2], float(sys.argv[3])
ok = abs(float(position) - want) <= 1.01e-4
try:
    decimals = len(text.split(".")[1]) if "." in text else 0
    ok = ok and abs(float(text) - want) <= 0.5 * 10 ** -decimals + 1e-9
except ValueError:
    pass
sys.exit(0 if ok else 1)
EOF_PY
}

# Checks what Qtractor's own form of the plug-in shows (FORM, from qtractor_ui.py form): the
# defaults, with Amount at AMOUNT.
check_shown() {
    local shown=$1 amount=$2 when=$3 i want position text
    for i in "${!names[@]}"; do
        want=${defaults[$i]}; [ "${names[$i]}" = Amount ] && want=$amount
        read -r position text < <(sed -n "s/^SHOWN ${names[$i]} //p" "$shown")
        shows_value "${position:-nan}" "${text:-}" "$want" \
            || fail "$when: Qtractor shows ${names[$i]} at ${position:-nothing} (\"${text:-}\"), not $want"
    done
    echo "    Qtractor shows: $(sed -n 's/^SHOWN //p' "$shown" | tr '\n' ';')"
}

# Whether the number A is at most B.
at_most() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) <= float(sys.argv[2]) else 1)' "${1:-nan}" "${2:-nan}" 2>/dev/null; }

# Double-clicks the mixer's entry for the plug-in at "x y", with the shift key held when asked;
# fails when another window covers it there.
double_click() {   # double_click "x y" [shift]
    local x y under; read -r x y <<<"$1"
    xdotool mousemove "$x" "$y"
    under=$(xdotool getwindowname "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')" 2>/dev/null)
    if [ "${under#Mixer}" = "$under" ]; then
        fail "the mixer's entry for the plug-in is under the window \"$under\""
        return 1
    fi
    if [ "${2:-}" = shift ]; then
        xdotool mousemove "$x" "$y" keydown shift click --repeat 2 --delay 120 1 keyup shift
    else
        xdotool mousemove "$x" "$y" click --repeat 2 --delay 120 1
    fi
}

# Where a window is on the screen and how large: "x y width height".
window_box() {
    xdotool getwindowgeometry "$1" | tr ',x' '  ' | awk '/Position:/ { x = $2; y = $3 } /Geometry:/ { w = $2; h = $3 } END { print x, y, w, h }'
}

# Qtractor puts its windows for the plug-in in the middle of its main window, over the mixer:
# they are moved aside as soon as they show, the panel below the mixer and the form to its right,
# so the mixer's entry stays where a click reaches it.
move_plugin_windows() {
    local mixer id mx my mw mh w
    mixer=$(xdotool search --onlyvisible --name '^Mixer' 2>/dev/null | head -1)
    [ -n "$mixer" ] || return 0
    read -r mx my mw mh <<<"$(window_box "$mixer")"
    for id in $(xdotool search --onlyvisible --name '^Palvero - ' 2>/dev/null); do
        read -r _ _ w _ <<<"$(window_box "$id")"
        if [ "$w" = 700 ]; then xdotool windowmove "$id" 0 $((my + mh + 10)); else xdotool windowmove "$id" $((mx + mw + 10)) 0; fi
    done
}

echo "== the test programme and palvero-render's renders of it"
session_py programme "$work/programme.wav"
"$render" "$work/programme.wav" "$work/render-amount-0.8.wav" --amount 0.8 --bits 32 >"$work/render.log" 2>&1 \
    || fail "palvero-render --amount 0.8 failed: $(cat "$work/render.log")"
"$render" "$work/programme.wav" "$work/render-defaults.wav" --bits 32 >>"$work/render.log" 2>&1 \
    || fail "palvero-render at the default settings failed: $(cat "$work/render.log")"

echo "== $format: a session with Palvero on the Master bus, opened in Qtractor"
session_py make "$format" "$plugin" "$session"
if start_qtractor "$work/qtractor-1.log"; then
    save_session "$work/saved-untouched.qtr"
    session_py read "$format" "$work/saved-untouched.qtr" >"$work/untouched.txt"
    check_saved "$work/untouched.txt" 0.5 "opened and saved untouched"

    echo "== $format: the values Qtractor shows before anybody touched anything"
    double_click "$item_at" shift
    if ui form "$form_title" >"$work/shown-untouched.txt"; then
        move_plugin_windows
        check_shown "$work/shown-untouched.txt" 0.5 "untouched"
    else
        cat "$work/shown-untouched.txt"; fail "Qtractor's form of the plug-in did not open"
    fi

    echo "== $format: the plug-in's panel, opened from the mixer"
    double_click "$item_at"
    sleep 1
    move_plugin_windows
    check "the panel is on the screen and shows the panel" "$panel_check" "Palvero - " "$work/panel.png"

    echo "== $format: Amount set to 0.8 through Qtractor's control, saved"
    ui set "$form_title" Amount 0.8 >"$work/shown-set.txt" || { cat "$work/shown-set.txt"; fail "Qtractor has no control for Amount"; }
    check_shown "$work/shown-set.txt" 0.8 "after setting Amount"
    save_session "$work/saved-amount.qtr"
    session_py read "$format" "$work/saved-amount.qtr" >"$work/amount.txt"
    check_saved "$work/amount.txt" 0.8 "saved after setting Amount"
    quit_qtractor
fi

echo "== $format: the saved session reopened in a fresh Qtractor and played through"
if [ -f "$work/saved-amount.qtr" ] && start_qtractor "$work/qtractor-2.log"; then
    if "$play_record" "$work/programme.wav" "$work/recorded.wav" \
            Qtractor:Master/in_1 Qtractor:Master/in_2 Qtractor:Master/out_1 Qtractor:Master/out_2 >"$work/play-record.log" 2>&1; then
        sed 's/^/    /' "$work/play-record.log"
        session_py compare "$work/recorded.wav" "$work/render-amount-0.8.wav" "$work/render-defaults.wav" >"$work/compare.txt"
        sed 's/^/    /' "$work/compare.txt"
        check "the recording is palvero-render's output at Amount 0.8 (within 1e-6)" \
            at_most "$(sed -n 's/^MAXDIFF //p' "$work/compare.txt")" 1e-6
        at_most 1e-3 "$(sed -n 's/^OTHERDIFF //p' "$work/compare.txt")" \
            || fail "the recording is as close to the render at the default settings"
    else
        sed 's/^/    /' "$work/play-record.log"
        fail "the programme could not be played through Qtractor's Master bus"
    fi

    double_click "$item_at" shift
    if ui form "$form_title" >"$work/shown-reopened.txt"; then
        check_shown "$work/shown-reopened.txt" 0.8 "after reopening"
    else
        cat "$work/shown-reopened.txt"; fail "Qtractor's form of the plug-in did not open after reopening"
    fi
    save_session "$work/saved-reopened.qtr"
    session_py read "$format" "$work/saved-reopened.qtr" >"$work/reopened.txt"
    check_saved "$work/reopened.txt" 0.8 "reopened and saved again"
    quit_qtractor
fi

# A session that holds Qtractor's saved values for the parameters but no state of the plug-in's
# own (one written by hand or by another program): Qtractor hands the VST 2 build each value as it
# opens the session. Qtractor 0.9.31 queues a CLAP's values as parameter events and then empties
# that queue before the plug-in's first parameter flush (README.md), so the CLAP comes up at its
# defaults; that reading is reported as KNOWN rather than failed. The LV2 build's parameters are
# properties, which Qtractor does not keep among those values.
if [ "$format" != LV2 ]; then
    echo "== $format: a session holding Amount 0.8 among Qtractor's saved values, with no plug-in state"
    session_py make "$format" "$plugin" "$session" Enable=1 Trim=1 Amount=0.8 Wide=0.3 Bass=0 Out=0.5
    if start_qtractor "$work/qtractor-3.log" && save_session "$work/saved-values-only.qtr"; then
        session_py read "$format" "$work/saved-values-only.qtr" >"$work/values-only.txt"
        taken=$(value_of STATE dbAmount "$work/values-only.txt")
        if [ "$format" = VST ]; then
            check_saved "$work/values-only.txt" 0.8 "opened from saved values alone"
        elif same_value "$taken" 0.8; then
            check_saved "$work/values-only.txt" 0.8 "opened from saved values alone"
        else
            grep -q '^PLUGINS 1$' "$work/values-only.txt" || fail "opened from saved values alone: Palvero is not on the Master bus"
            known=$((known + 1))
            echo "KNOWN: opened from saved values alone, the CLAP holds Amount = ${taken:-nothing} (Qtractor 0.9.31 drops a CLAP's values queued before its first flush)"
        fi
        quit_qtractor
    fi
fi

unknown=$(cat "$work"/qtractor-*.log 2>/dev/null | grep -c 'alsa-seq-standin: request')
echo "== $format in Qtractor: largest difference to palvero-render $(sed -n 's/^MAXDIFF //p' "$work/compare.txt" 2>/dev/null)" \
     "at an offset of $(sed -n 's/^OFFSET //p' "$work/compare.txt" 2>/dev/null) frames; sequencer requests refused: $unknown;" \
     "$known known wrong readings; $(elapsed)"
if [ $failed -ne 0 ]; then
    echo "FAILED"
    exit 1
fi
echo "PASSED"
