#!/usr/bin/env bash
# The standalone in a real window on the current (virtual) display, driven with xdotool as a
# user would: settings (theme, scale), the kick browser, keys, the star, the arrows and a
# drag-out of the trigger circle. Each step checks what it changed: files on disk, the window's
# size, and pixels of screenshots (kept in SHOTS_DIR for review).
#   real_window_test.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"

rm -rf "$2"
rw_start "$1" "$2"
RW_SCALE_PCT=100
rw_editor_origin 400 710
prefs="$RW_HOME/.config/Quillfen/DUVO/ui.xml"
favourites="$RW_HOME/.config/Quillfen/DUVO/favorites.xml"

rw_shot 01-start
rw_expect_colour 100 155 "32 33 29" 6 "light chooser bar"          # 0xFF20211D under the grain
start_name="$(rw_region_sum 107 123 186 37)"

# --- Settings: DARK, then 75 % ---------------------------------------------------------------
rw_click 362 32                     # the gear
rw_shot 02-settings
rw_expect_colour 200 500 "32 33 29" 3 "light settings card"
rw_click 291 299                    # DARK
rw_shot 03-dark
grep -q 'uiDarkMode="1"' "$prefs" || rw_fail "ui.xml does not say dark: $(cat "$prefs" 2>/dev/null)"
echo "ok: ui.xml says dark"
rw_expect_colour 200 500 "22 21 19" 3 "dark settings card"          # 0xFF161513
# The button clicked for the switch follows the pointer: no hover shade once it has left.
xdotool mousemove "$(rw_screen_x 200)" "$(rw_screen_y 450)"; sleep 0.6
rw_shot 03b-dark-left
rw_expect_colour 291 290 "236 120 53" 4 "DARK without hover after the pointer left"   # not (223, 113, 50)

rw_click 108 219 1.0                # 75%
rw_geometry
[ $(( RW_WW - 2 )) -eq 300 ] && [ $(( RW_WH - 28 )) -eq 532 ] \
    || rw_fail "window is ${RW_WW}x${RW_WH}, wanted the 300 x 532 editor inside"
grep -q 'uiScale="0.75"' "$prefs" || rw_fail "ui.xml does not say 75 %: $(cat "$prefs")"
echo "ok: 75 % window and ui.xml"
RW_SCALE_PCT=75
rw_editor_origin 300 532
rw_shot 04-small
rw_expect_colour 200 500 "22 21 19" 3 "dark settings card at 75 %"
rw_click 365 39                     # the panel's close button
rw_shot 05-small-main
rw_expect_colour 100 155 "22 21 19" 6 "dark chooser bar at 75 %"
start_name="$(rw_region_sum 107 123 186 37)"

# --- The kick browser ----------------------------------------------------------------------
rw_click 200 141                    # the kick name opens the browser
rw_shot 06-browser
rw_expect_colour 200 255 "22 21 19" 8 "browser card over the knobs"
rw_click 100 276                    # the third kick
rw_key Return                       # closes the browser
rw_shot 07-chosen
third_name="$(rw_region_sum 107 123 186 37)"
[ "$third_name" != "$start_name" ] || rw_fail "choosing a kick in the browser did not change the name"
echo "ok: browser row chose another kick"

# --- Keys: Down, then Ctrl+Z back -------------------------------------------------------------
rw_key Down
rw_shot 08-down
[ "$(rw_region_sum 107 123 186 37)" != "$third_name" ] || rw_fail "Down did not step to the next kick"
rw_key ctrl+z
rw_shot 09-undo
[ "$(rw_region_sum 107 123 186 37)" = "$third_name" ] || rw_fail "Ctrl+Z did not bring back the chosen kick"
echo "ok: Down stepped, Ctrl+Z undid it"

# --- Arrows --------------------------------------------------------------------------------------
rw_click 42 141                     # previous
rw_shot 10-previous
[ "$(rw_region_sum 107 123 186 37)" != "$third_name" ] || rw_fail "the left arrow did not step"
rw_click 357 141                    # next: back to the chosen kick
rw_shot 11-next
[ "$(rw_region_sum 107 123 186 37)" = "$third_name" ] || rw_fail "the right arrow did not step back"
echo "ok: arrows step both ways"

# --- Favourite star: written to the shared file ---------------------------------------------
rw_click 81 141
grep -q '<FAVORITE\|<favorite\|id=' "$favourites" 2>/dev/null || rw_fail "the star wrote no favourite: $(cat "$favourites" 2>/dev/null)"
echo "ok: star wrote $(grep -o 'id="[^"]*"' "$favourites" | head -1)"
rw_shot 12-star
rw_expect_colour 81 142 "236 107 33" 30 "filled star"

# --- Drag out of the trigger circle: a rendered WAV appears in the drag folder -----------------
marker="$RW_HOME/marker"; touch "$marker"; sleep 1
xdotool mousemove "$(rw_screen_x 200)" "$(rw_screen_y 440)"; sleep 0.2
xdotool mousedown 1; sleep 0.2
for y in 460 500 540 580 620 660; do xdotool mousemove "$(rw_screen_x 200)" "$(rw_screen_y $y)"; sleep 0.1; done
sleep 0.5
xdotool mouseup 1; sleep 0.5
wav="$(find "$RW_HOME/.config/Quillfen/DUVO/Drag Exports" -name '*.wav' -newer "$marker" 2>/dev/null | head -1)"
[ -n "$wav" ] || rw_fail "no drag-out WAV was written"
head -c 4 "$wav" | grep -q RIFF || rw_fail "the drag-out file is not a WAV"
echo "ok: drag-out wrote $(basename "$wav") ($(stat -c %s "$wav") bytes)"
rm -f "$wav"
rw_shot 13-after-drag
kill -0 "$RW_PID" || rw_fail "the standalone died"
echo "all real-window checks passed"
