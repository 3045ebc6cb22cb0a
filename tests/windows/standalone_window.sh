#!/usr/bin/env bash
# The Windows standalone under Wine on the current (virtual) display: its window shows the
# palette and the layout as on Linux (the chooser bar, the settings card in both themes), and it
# answers clicks.
#   standalone_window.sh DUVO.exe SHOTS_DIR        (WINEPREFIX names a prepared prefix)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../editor/real_window_lib.sh"

app="$1"
RW_SHOTS="$2"
rm -rf "$RW_SHOTS" && mkdir -p "$RW_SHOTS"
wine "$app" > "$RW_SHOTS/app.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wineserver -k 2>/dev/null' EXIT

RW_WINDOW=""
for _ in $(seq 1 120); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || { cat "$RW_SHOTS/app.log"; rw_fail "DUVO.exe exited early"; }
    RW_WINDOW="$(xdotool search --all --onlyvisible --name '^DUVO$' 2>/dev/null | head -1)"
    [ -n "$RW_WINDOW" ] && break
done
[ -n "$RW_WINDOW" ] || rw_fail "no DUVO window appeared under Wine"
sleep 3

RW_SCALE_PCT=100
rw_editor_origin 400 710
rw_shot 01-start
rw_expect_colour 100 155 "32 33 29" 6 "light chooser bar"          # 0xFF20211D under the grain
rw_click 362 32                     # the gear
rw_shot 02-settings
rw_expect_colour 200 500 "32 33 29" 3 "light settings card"
rw_click 291 299                    # DARK
rw_shot 03-dark
rw_expect_colour 200 500 "22 21 19" 3 "dark settings card"          # 0xFF161513
echo "ok: the standalone's window under Wine"
