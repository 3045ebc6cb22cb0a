#!/usr/bin/env bash
# The Windows standalone under Wine on the current (virtual) display shows the same window as
# the Linux standalone: the palette's chooser bar, and the same colours as Linux's window at
# points of every part of the layout (header, chooser bar, knobs, trigger circle, OUTPUT card,
# footer), both fresh, in the light theme at 100 %.
#   standalone_window.sh DUVO.exe LINUX_STANDALONE SHOTS_DIR     (WINEPREFIX names a prepared prefix)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../editor/real_window_lib.sh"

exe="$1" linux_app="$2" shots="$3"
rm -rf "$shots" && mkdir -p "$shots"
RW_SCALE_PCT=100
# Logical points of the 400 x 710 editor and what they show.
points=("100 155 chooser bar" "20 400 background beside the knobs" "200 423 trigger circle's face"
        "60 300 knob row" "30 625 OUTPUT card" "200 690 footer" "120 60 header")

pixels_of() { for p in "${points[@]}"; do read -r x y _ <<< "$p"; echo "$(rw_pixel "$x" "$y")"; done; }

# Linux's window, in a private home, as the reference.
rw_start "$linux_app" "$shots/linux"
rw_editor_origin 400 710
rw_shot linux
mapfile -t linux < <(pixels_of)
rw_stop

wine "$exe" > "$shots/wine.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wineserver -k 2>/dev/null' EXIT
RW_SHOTS="$shots"
RW_WINDOW=""
for _ in $(seq 1 120); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || { cat "$shots/wine.log"; rw_fail "DUVO.exe exited early"; }
    RW_WINDOW="$(xdotool search --all --onlyvisible --name '^DUVO$' 2>/dev/null | head -1)"
    [ -n "$RW_WINDOW" ] && break
done
[ -n "$RW_WINDOW" ] || rw_fail "no DUVO window appeared under Wine"
sleep 3
rw_geometry
[ "$RW_WW" -ge 400 ] && [ "$RW_WH" -ge 710 ] || rw_fail "the window is ${RW_WW}x${RW_WH}, smaller than the 400 x 710 editor"
rw_editor_origin 400 710
rw_shot wine
rw_expect_colour 100 155 "32 33 29" 6 "light chooser bar"          # 0xFF20211D under the grain

i=0
for p in "${points[@]}"; do
    read -r x y what <<< "$p"
    rw_expect_colour "$x" "$y" "${linux[$i]}" 10 "$what as on Linux"
    i=$((i + 1))
done
echo "ok: the standalone's window under Wine shows Linux's palette and layout"
