#!/usr/bin/env bash
# The standalone's text never comes from a system font. The framework looks through every font
# folder of the system the first time it makes a typeface of its own; here its font folder
# (JUCE_FONT_PATH) is one of the test's, watched with inotify, and it must stay unopened while
# the window opens and shows a tooltip, the settings panel, the Options menu, the audio settings
# and the add-kicks file chooser. Each step checks that it showed what it should.
#   real_window_fonts.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
command -v inotifywait > /dev/null || { echo "SKIP: inotifywait is missing (scripts/setup.sh installs inotify-tools)"; exit 77; }
rm -rf "$2"

fonts="$(mktemp -d)"
cp "$here/../../assets/fonts/QFXUISans-Regular.ttf" "$fonts/Watched.ttf"
inotifywait -m -r -e open -e access --format '%w%f %e' "$fonts" > "$fonts.log" 2> "$fonts.err" &
watcher=$!
for _ in $(seq 1 50); do grep -q "Watches established" "$fonts.err" && break; sleep 0.1; done
finish() { rw_stop; kill "$watcher" 2>/dev/null; rm -rf "$fonts" "$fonts.log" "$fonts.err"; }
trap finish EXIT

# The watch itself sees a reader (inotify reports asynchronously: wait for it).
cat "$fonts/Watched.ttf" > /dev/null
for _ in $(seq 1 20); do [ -s "$fonts.log" ] && break; sleep 0.1; done
grep -q "Watched.ttf OPEN" "$fonts.log" || rw_fail "the watch on the font folder saw no reader"
: > "$fonts.log"

untouched()
{
    sleep 0.5
    [ -s "$fonts.log" ] && rw_fail "$1: the framework opened its font folder ($(head -2 "$fonts.log" | tr -d '\0' | tr '\n' ' '))"
    echo "ok: $1, no system font read"
}

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }

# Escape in a dialog window, clicked first to take the keyboard (there is no window manager).
close_with_escape()
{
    eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/DLG_/')"
    xdotool mousemove $(( DLG_X + 10 )) $(( DLG_Y + DLG_HEIGHT - 10 )); sleep 0.2
    xdotool click 1; sleep 0.2; xdotool key Escape; sleep 0.5
    [ -z "$(window_named "$2")" ] || rw_fail "Escape did not close $2"
}

JUCE_FONT_PATH="$fonts" rw_start "$1" "$2"
trap finish EXIT
RW_SCALE_PCT=100
rw_editor_origin 400 710
rw_shot 01-start
rw_expect_colour 100 155 "32 33 29" 6 "the main screen"
untouched "the window opened"

# The gear's tooltip, under the pointer at rest.
before="$(rw_region_sum 280 40 120 50)"
xdotool mousemove "$(rw_screen_x 362)" "$(rw_screen_y 32)"; sleep 2
rw_shot 02-tooltip
[ "$(rw_region_sum 280 40 120 50)" != "$before" ] || rw_fail "no tooltip appeared under the gear"
untouched "the tooltip showed"

rw_click 362 32
rw_shot 03-settings
rw_expect_colour 200 500 "32 33 29" 3 "the settings card"
untouched "the settings panel showed"
rw_click 365 39                     # the panel's close button

# The standalone's Options menu (in its title bar), then its first entry, the audio settings.
rw_shot 04-before-menu
before="$(rw_region_sum 0 0 150 90)"
rw_geometry
xdotool mousemove $(( RW_WX + 30 )) $(( RW_WY + 12 )); sleep 0.2; xdotool click 1; sleep 0.8
rw_shot 04-options-menu
[ "$(rw_region_sum 0 0 150 90)" != "$before" ] || rw_fail "the Options menu did not open"
untouched "the Options menu showed"
xdotool mousemove $(( RW_WX + 120 )) $(( RW_WY + 23 )); sleep 0.3; xdotool click 1; sleep 1   # its first entry
settings_window="$(window_named 'Audio/MIDI Settings')"
[ -n "$settings_window" ] || rw_fail "the audio settings did not open"
rw_shot 05-audio-settings
untouched "the audio settings showed"
close_with_escape "$settings_window" 'Audio/MIDI Settings'

# The browser's USER tab has the add-kicks button; it opens the file chooser.
rw_click 200 141
rw_click 320 184
rw_click 200 546 1.5
chooser="$(window_named 'Choose kicks to add')"
[ -n "$chooser" ] || rw_fail "the add-kicks chooser did not open"
rw_shot 06-chooser
untouched "the add-kicks chooser showed"
close_with_escape "$chooser" 'Choose kicks to add'

kill -0 "$RW_PID" || rw_fail "the standalone died"
echo "all font checks passed"
