#!/usr/bin/env bash
# The knobs and keys of the standalone in a real window on the current (virtual) display, driven
# with xdotool as a producer would: a Shift-drag moves TRANSIENT a tenth as far as a plain drag,
# and neither pressing Shift mid-drag nor leaving JUCE's velocity mode (Ctrl) afterwards makes
# the value jump (read back from the knob's value text); five quick wheel notches on PUNCH are
# one Ctrl+Z; Home, End, Page Up and Page Down move through the open browser; Escape closes the
# settings panel. Screenshots stay in SHOTS_DIR.
#   real_window_controls.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"

rm -rf "$2"
rw_start "$1" "$2"
RW_SCALE_PCT=100
rw_editor_origin 400 710

# A region of the last screenshot (logical x y w h) kept as region-NAME.png beside it; prints
# the file's path. Args: NAME X Y W H
region()
{
    local file="$RW_SHOTS/region-$1.png"
    convert "$RW_LAST_SHOT" -crop "$(( $4 * RW_SCALE_PCT / 100 ))x$(( $5 * RW_SCALE_PCT / 100 ))+$(rw_screen_x "$2")+$(rw_screen_y "$3")" \
        +repage "$file"
    echo "$file"
}
# Two regions show the same: no pixel differs by more than the faint shade a partial repaint of
# the grain can leave.
same() { [ "$(compare -metric AE -fuzz 6% "$1" "$2" null: 2>&1)" = 0 ]; }

# The value texts under TRANSIENT and PUNCH, the kick's name in the chooser bar, the knobs' row.
transient_text() { region "transient-$1" 20 280 90 17; }
punch_text() { region "punch-$1" 110 280 90 17; }
kick_name() { region "kick-$1" 107 123 186 37; }
knob_row() { region "knobs-$1" 20 180 360 120; }

# A drag on a knob from its centre: rw_drag X Y STEP... where each STEP is "DX" or "shift:DX"
# (Shift goes down before that move and stays down to the end).
rw_drag()
{
    local x="$1" y="$2" shifted=""
    shift 2
    xdotool mousemove "$(rw_screen_x "$x")" "$(rw_screen_y "$y")"; sleep 0.2
    xdotool mousedown 1; sleep 0.2
    for step in "$@"; do
        if [ "${step#shift:}" != "$step" ] && [ -z "$shifted" ]; then
            xdotool keydown shift; shifted=1; sleep 0.2
        fi
        # In moves of at most 25 pixels, as a hand makes them.
        local total="${step#shift:}" moved=0
        while [ "$moved" -lt "$total" ]; do
            moved=$(( moved + 25 < total ? moved + 25 : total ))
            xdotool mousemove "$(rw_screen_x $(( x + moved )))" "$(rw_screen_y "$y")"; sleep 0.05
        done
        x=$(( x + total ))
    done
    sleep 0.2
    xdotool mouseup 1; sleep 0.2
    [ -n "$shifted" ] && xdotool keyup shift
    sleep 0.5
}

# --- Shift-drag: a tenth of the speed ----------------------------------------------------------
rw_shot 01-start
at_zero="$(transient_text start)"
rw_drag 65 246 25                       # 25 of the knob's 250 pixels: 10 %
rw_shot 02-plain-drag
ten_percent="$(transient_text plain-drag)"
same "$ten_percent" "$at_zero" && rw_fail "a plain drag did not move TRANSIENT"
rw_key ctrl+z
rw_shot 03-undone
same "$(transient_text undone)" "$at_zero" || rw_fail "Ctrl+Z did not take the drag back"

rw_drag 65 246 shift:250                # ten times as far with Shift: 10 % again
rw_shot 04-shift-drag
same "$(transient_text shift-drag)" "$ten_percent" || rw_fail "a 250-pixel Shift-drag does not read as the 25-pixel plain drag"
echo "ok: a Shift-drag moves TRANSIENT a tenth as far"
rw_key ctrl+z

rw_drag 65 246 15 shift:100             # 15 plain pixels, then Shift: 6 % + 4 %
rw_shot 05-shift-mid-drag
same "$(transient_text shift-mid-drag)" "$ten_percent" || rw_fail "pressing Shift mid-drag did not carry on from where the value was"
echo "ok: pressing Shift mid-drag makes no jump"
rw_key ctrl+z

# A Shift-drag leaves JUCE's slider 225 pixels behind the pointer. Shift released, Ctrl then
# swaps to JUCE's velocity mode, which hides the pointer; releasing Ctrl puts it back over the
# value, and the drag must go on from there rather than fall those 225 pixels (90 %) back to 0 %.
xdotool mousemove "$(rw_screen_x 65)" "$(rw_screen_y 246)"; sleep 0.2
xdotool keydown shift mousedown 1; sleep 0.2
for dx in 25 50 75 100 125 150 175 200 225 250; do xdotool mousemove "$(rw_screen_x $(( 65 + dx )))" "$(rw_screen_y 246)"; sleep 0.05; done
xdotool keyup shift; sleep 0.2
xdotool keydown ctrl; sleep 0.2
for dx in 260 270 280; do xdotool mousemove "$(rw_screen_x $(( 65 + dx )))" "$(rw_screen_y 246)"; sleep 0.05; done
xdotool keyup ctrl; sleep 0.4
xdotool mousemove_relative 2 0; sleep 0.3
xdotool mouseup 1; sleep 0.5
rw_shot 05b-after-velocity-mode
same "$(transient_text after-velocity-mode)" "$at_zero" && rw_fail "after Ctrl's velocity mode the value fell back to where the drag began"
echo "ok: leaving JUCE's velocity mode after a Shift-drag makes no jump"
rw_key ctrl+z

# --- Five quick wheel notches, one undo ------------------------------------------------------------
rw_shot 05c-before-wheel
punch_start="$(punch_text start)"
xdotool mousemove "$(rw_screen_x 155)" "$(rw_screen_y 246)"; sleep 0.3
xdotool click --repeat 5 --delay 60 4; sleep 0.5
rw_shot 06-wheel
same "$(punch_text wheel)" "$punch_start" && rw_fail "the wheel did not turn PUNCH"
rw_key ctrl+z
rw_shot 07-wheel-undone
same "$(punch_text wheel-undone)" "$punch_start" || rw_fail "one Ctrl+Z did not take back five quick wheel notches"
echo "ok: five quick wheel notches are one undo step"

# --- Browser keys ------------------------------------------------------------------------------------
rw_click 200 141                        # the kick name opens the browser
rw_key Home
rw_shot 08-home
first="$(kick_name home)"
rw_key Next                             # Page Down: a page (12 rows) further
rw_shot 09-page-down
page_down="$(kick_name page-down)"
rw_key End
rw_shot 10-end
last="$(kick_name end)"
rw_key Prior                            # Page Up from the last
rw_shot 11-page-up
page_up="$(kick_name page-up)"
same "$first" "$page_down" || same "$page_down" "$last" || same "$last" "$first" \
    || same "$page_up" "$last" || same "$page_up" "$first" \
    && rw_fail "Home, Page Down, End and Page Up did not each choose another kick"
rw_key Home
rw_shot 12-home-again
same "$(kick_name home-again)" "$first" || rw_fail "Home did not go back to the first kick"
rw_expect_colour 200 255 "32 33 29" 8 "the browser stays open"
echo "ok: Home, End, Page Up and Page Down move through the browser"
rw_key Escape

# --- Escape closes the settings panel -------------------------------------------------------------
rw_shot 13-main
main_screen="$(knob_row main)"
rw_click 362 32                         # the gear
rw_shot 14-settings
same "$(knob_row settings)" "$main_screen" && rw_fail "the gear did not open the settings"
rw_key Escape
rw_shot 15-settings-escaped
same "$(knob_row settings-escaped)" "$main_screen" || rw_fail "Escape did not close the settings panel"
echo "ok: Escape closes the settings panel"

kill -0 "$RW_PID" || rw_fail "the standalone died"
echo "all control checks passed"
