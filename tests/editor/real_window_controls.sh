#!/usr/bin/env bash
# The knobs and keys of the standalone in a real window on the current (virtual) display, driven
# with xdotool as a producer would: a Shift-drag moves TRANSIENT a tenth as far as a plain drag,
# and pressing Shift in the middle of a drag makes no jump (read back from the knob's value
# text); five quick wheel notches on PUNCH are one Ctrl+Z; Home, End, Page Up and Page Down
# move through the open browser; Escape closes the settings panel. Screenshots stay in SHOTS_DIR.
#   real_window_controls.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"

rm -rf "$2"
rw_start "$1" "$2"
RW_SCALE_PCT=100
rw_editor_origin 400 710

# The value texts under TRANSIENT and PUNCH, and the kick's name in the chooser bar.
transient_text() { rw_region_sum 20 280 90 17; }
punch_text() { rw_region_sum 110 280 90 17; }
kick_name() { rw_region_sum 107 123 186 37; }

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
at_zero="$(transient_text)"
rw_drag 65 246 25                       # 25 of the knob's 250 pixels: 10 %
rw_shot 02-plain-drag
ten_percent="$(transient_text)"
[ "$ten_percent" != "$at_zero" ] || rw_fail "a plain drag did not move TRANSIENT"
rw_key ctrl+z
rw_shot 03-undone
[ "$(transient_text)" = "$at_zero" ] || rw_fail "Ctrl+Z did not take the drag back"

rw_drag 65 246 shift:250                # ten times as far with Shift: 10 % again
rw_shot 04-shift-drag
[ "$(transient_text)" = "$ten_percent" ] || rw_fail "a 250-pixel Shift-drag does not read as the 25-pixel plain drag"
echo "ok: a Shift-drag moves TRANSIENT a tenth as far"
rw_key ctrl+z

rw_drag 65 246 15 shift:100             # 15 plain pixels, then Shift: 6 % + 4 %
rw_shot 05-shift-mid-drag
[ "$(transient_text)" = "$ten_percent" ] || rw_fail "pressing Shift mid-drag did not carry on from where the value was"
echo "ok: pressing Shift mid-drag makes no jump"
rw_key ctrl+z

# --- Five quick wheel notches, one undo ------------------------------------------------------------
punch_start="$(punch_text)"
xdotool mousemove "$(rw_screen_x 155)" "$(rw_screen_y 246)"; sleep 0.3
xdotool click --repeat 5 --delay 60 4; sleep 0.5
rw_shot 06-wheel
[ "$(punch_text)" != "$punch_start" ] || rw_fail "the wheel did not turn PUNCH"
rw_key ctrl+z
rw_shot 07-wheel-undone
[ "$(punch_text)" = "$punch_start" ] || rw_fail "one Ctrl+Z did not take back five quick wheel notches"
echo "ok: five quick wheel notches are one undo step"

# --- Browser keys ------------------------------------------------------------------------------------
rw_click 200 141                        # the kick name opens the browser
rw_key Home
rw_shot 08-home
first="$(kick_name)"
rw_key Next                             # Page Down: a page (12 rows) further
rw_shot 09-page-down
page_down="$(kick_name)"
rw_key End
rw_shot 10-end
last="$(kick_name)"
rw_key Prior                            # Page Up from the last
rw_shot 11-page-up
page_up="$(kick_name)"
[ "$first" != "$page_down" ] && [ "$page_down" != "$last" ] && [ "$last" != "$first" ] \
    && [ "$page_up" != "$last" ] && [ "$page_up" != "$first" ] \
    || rw_fail "Home, Page Down, End and Page Up did not each choose another kick"
rw_key Home
rw_shot 12-home-again
[ "$(kick_name)" = "$first" ] || rw_fail "Home did not go back to the first kick"
rw_expect_colour 200 255 "32 33 29" 8 "the browser stays open"
echo "ok: Home, End, Page Up and Page Down move through the browser"
rw_key Escape

# --- Escape closes the settings panel -------------------------------------------------------------
rw_shot 13-main
main_screen="$(rw_region_sum 20 180 360 120)"
rw_click 362 32                         # the gear
rw_shot 14-settings
[ "$(rw_region_sum 20 180 360 120)" != "$main_screen" ] || rw_fail "the gear did not open the settings"
rw_key Escape
rw_shot 15-settings-escaped
[ "$(rw_region_sum 20 180 360 120)" = "$main_screen" ] || rw_fail "Escape did not close the settings panel"
echo "ok: Escape closes the settings panel"

kill -0 "$RW_PID" || rw_fail "the standalone died"
echo "all control checks passed"
