#!/usr/bin/env bash
# The standalone ended by a signal (SIGTERM at a logout or from `kill`, SIGINT from Ctrl+C,
# SIGHUP when its terminal goes away) quits as closing its window does: it exits by itself,
# promptly and with status 0, and the kick and knob changed in the running window are there
# again at the next start, in the settings file and on screen. One case signals while the
# Options menu is open, one keeps sending SIGTERM while the standalone quits.
#   real_window_quit_signals.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
app="$1"
shots="$2"
rm -rf "$shots"
RW_SCALE_PCT=100

name_area="107 123 186 37"      # the kick's name in the chooser bar
value_area="35 280 60 17"       # TRANSIENT's value under its knob (its text, inside the panel's edge)

# TRANSIENT's value and the kick the plug-in state in a settings file holds ("none" for each
# that is missing). The state is JUCE's base64 (6 bits a character, least significant first)
# around a 4-byte magic number, a 4-byte length and the XML text.
stored_state()
{
    /usr/bin/python3 - "$1" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
encoded = next((v.get("val") for v in root.iter("VALUE") if v.get("name") == "filterState"), None)
if encoded is None:
    print("none none"); sys.exit()
size, digits = encoded.split(".", 1)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(table.index(c) << (6 * i) for i, c in enumerate(digits))
data = bits.to_bytes((6 * len(digits) + 7) // 8, "little")[:int(size)]
state = ET.fromstring(data[8:].rstrip(b"\0"))
value = next((p.get("value") for p in state.iter("PARAM") if p.get("id") == "transientAmount"), "none")
print(value, state.get("samplePath", "none"))
EOF
}

# Args: case name, "once" or "repeatedly" (until it has gone), the signal's name, and "menu" to
# signal with the Options menu open.
signal_case()
{
    local name="$1" how="$2" sig="$3" open="${4:-}"
    rw_start "$app" "$shots/$name"
    rw_editor_origin 400 710
    rw_shot 01-start
    local first_name first_value
    first_name="$(rw_region_sum $name_area)"
    first_value="$(rw_region_sum $value_area)"

    rw_click 357 141                                    # the next kick: not the first any more
    xdotool mousemove "$(rw_screen_x 65)" "$(rw_screen_y 246)"; sleep 0.15
    xdotool mousedown 1; sleep 0.1
    for dy in 10 20 30 40 50 60; do                     # TRANSIENT dragged up, as a hand does
        xdotool mousemove "$(rw_screen_x 65)" "$(rw_screen_y $(( 246 - dy )))"; sleep 0.05
    done
    xdotool mouseup 1; sleep 0.5
    rw_shot 02-changed
    local chosen_name chosen_value
    chosen_name="$(rw_region_sum $name_area)"
    chosen_value="$(rw_region_sum $value_area)"
    [ "$chosen_name" != "$first_name" ] || rw_fail "$name: the right arrow did not choose another kick"
    [ "$chosen_value" != "$first_value" ] || rw_fail "$name: dragging TRANSIENT did not turn it"
    if [ "$open" = menu ]; then
        rw_click 36 -13                                 # the wrapper's Options button, over the editor
        rw_shot 02-menu-open
    fi

    local started sent=1 pause=0.05
    [ "$how" = repeatedly ] && pause=0.005
    started="$(date +%s%3N)"
    kill -s "$sig" "$RW_PID"
    while kill -0 "$RW_PID" 2>/dev/null && [ "$(date +%s%3N)" -lt $(( started + 10000 )) ]; do
        [ "$how" = repeatedly ] && kill -s "$sig" "$RW_PID" 2>/dev/null && sent=$(( sent + 1 ))
        sleep "$pause"
    done
    kill -0 "$RW_PID" 2>/dev/null && rw_fail "$name: still running 10 s after SIG$sig"
    wait "$RW_PID"
    local status=$?
    RW_PID=""
    [ "$status" -eq 0 ] || { cat "$RW_HOME/app.log"; rw_fail "$name: exit status $status after SIG$sig, not a quit of its own"; }
    echo "ok: $name: quit by itself with status 0, $(( $(date +%s%3N) - started )) ms after the first of $sent SIG$sig"

    local settings="$RW_HOME/.config/DUVO.settings"
    [ -f "$settings" ] || rw_fail "$name: no DUVO.settings was written"
    cp "$settings" "$shots/$name/DUVO.settings"
    local stored value kick
    stored="$(stored_state "$settings")" || rw_fail "$name: the settings file does not parse: $(cat "$settings")"
    read -r value kick <<< "$stored"
    [ "$kick" != none ] && [ -f "$kick" ] || rw_fail "$name: the stored state names no kick ($kick)"
    [ "$value" != none ] || rw_fail "$name: the stored state holds no TRANSIENT value"
    echo "ok: $name: the settings hold kick ${kick##*/} and TRANSIENT $value"
    rw_stop

    rw_start "$app" "$shots/$name/again" "cp '$shots/$name/DUVO.settings' ."
    rw_editor_origin 400 710
    rw_shot 03-started-again
    [ "$(rw_region_sum $name_area)" = "$chosen_name" ] || rw_fail "$name: started again, the window shows another kick"
    [ "$(rw_region_sum $value_area)" = "$chosen_value" ] || rw_fail "$name: started again, TRANSIENT shows another value"
    echo "ok: $name: started again with the chosen kick and TRANSIENT's value"
    rw_stop
}

#           case              how         signal  open
signal_case sigterm           once        TERM
signal_case sigint            once        INT
signal_case sighup            once        HUP
signal_case sigterm-menu      once        TERM    menu
signal_case sigterm-repeated  repeatedly  TERM
echo "all quit-signal checks passed"
