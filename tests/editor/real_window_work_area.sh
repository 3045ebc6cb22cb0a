#!/usr/bin/env bash
# The standalone on a laptop's screen: an X server of the test's own at 1366 x 768, a window
# manager (openbox) and a panel that reserves the top 32 pixels. The window opens inside what the
# panel leaves free. At 100 % it does not fit there (710 pixels of editor and JUCE's title bar in
# 736), so it opens at 75 % and says so once, while ui.xml keeps the user's 100 % until the user
# picks a scale. A window saved under the panel comes back below it, with no word when the stored
# scale fits. Screenshots stay in SHOTS_DIR.
#   real_window_work_area.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
app="$1"
shots="$2"
rm -rf "$shots"
RW_FIRST_PAINT=0.6 # the toast shows for 2.5 s from the window's start

for tool in Xvfb openbox xprop xwininfo; do
    command -v "$tool" > /dev/null || rw_fail "$tool is missing: scripts/setup.sh installs it"
done

work="$(mktemp -d)"
pids=()
cleanup()
{
    rw_stop
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1366x768x24 > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 1 40); do [ -s "$work/display" ] && break; sleep 0.25; done
[ -s "$work/display" ] || rw_fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

RW_SHOTS="$shots/desktop"   # where rw_fail leaves its screenshot until the standalone runs
mkdir -p "$RW_SHOTS"

# The panel once openbox manages the screen, so that openbox sees it arrive.
openbox > "$work/openbox.log" 2>&1 &
pids=("$!" "${pids[@]}")
for _ in $(seq 1 40); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.25
done
xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' || rw_fail "openbox did not start: $(cat "$work/openbox.log")"
/usr/bin/python3 "$here/strut_panel.py" 32 > "$work/panel.log" 2>&1 &
pids=("$!" "${pids[@]}")
# The work area of the first desktop, once openbox has taken the panel's strut into account (on a
# busy machine, Python and its X library take a while to start).
for _ in $(seq 1 120); do
    read -r ax ay aw ah < <(xprop -root _NET_WORKAREA 2> /dev/null | sed -n 's/^_NET_WORKAREA(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p')
    [ "${ay:-0}" -eq 32 ] && break
    sleep 0.25
done
[ "${ay:-0}" -eq 32 ] && [ "$ah" -eq 736 ] \
    || rw_fail "no work area below the panel: $(xprop -root _NET_WORKAREA; xwininfo -root -tree | grep -i panel; cat "$work/openbox.log" "$work/panel.log")"
echo "ok: the desktop's work area is $aw x $ah at ($ax, $ay)"

# The whole window, with whatever frame the window manager gave it, lies in the work area.
# Args: what is checked. Sets RW_WX RW_WY RW_WW RW_WH (the window itself).
expect_inside_work_area()
{
    rw_geometry
    local extents left right top bottom
    extents="$(xprop -id "$RW_WINDOW" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.* = //p')"
    IFS=', ' read -r left right top bottom <<< "${extents:-0, 0, 0, 0}"
    local fx=$((RW_WX - left)) fy=$((RW_WY - top)) fw=$((RW_WW + left + right)) fh=$((RW_WH + top + bottom))
    [ "$fx" -ge "$ax" ] && [ "$fy" -ge "$ay" ] && [ $((fx + fw)) -le $((ax + aw)) ] && [ $((fy + fh)) -le $((ay + ah)) ] \
        || rw_fail "$1: the window's frame ${fw}x${fh} at ($fx, $fy) is not inside the work area"
    echo "ok: $1: the window's frame ${fw}x${fh} at ($fx, $fy) lies inside the work area"
}

prefs="Quillfen/DUVO/ui.xml"

# --- First start, 100 % stored (no ui.xml): 75 % for this session, said once -------------------
rw_start "$app" "$shots/first-start"
trap cleanup EXIT   # rw_start set its own
expect_inside_work_area "first start"
[ "$RW_WW" -eq 302 ] && [ "$RW_WH" -eq 560 ] || rw_fail "the window is ${RW_WW}x${RW_WH}, not the 75 % one (302 x 560)"
RW_SCALE_PCT=75
rw_editor_origin 300 532
rw_shot 01-toast
rw_expect_colour 40 440 "45 46 42" 8 "the wide toast saying the window is at 75 %"
with_toast="$(rw_region_sum 20 410 360 60)"
sleep 3
rw_shot 02-toast-gone
[ "$(rw_region_sum 20 410 360 60)" != "$with_toast" ] || rw_fail "the toast did not go"
[ ! -e "$RW_HOME/.config/$prefs" ] || rw_fail "ui.xml was written without the user: $(cat "$RW_HOME/.config/$prefs")"
echo "ok: the toast went, and ui.xml was not written"

# The user's own pick of 75 % is stored, although the window already shows it.
rw_click 362 32 0.8                 # the gear
rw_click 108 219 0.8                # 75%
rw_shot 03-picked-75
grep -q 'uiScale="0.75"' "$RW_HOME/.config/$prefs" 2> /dev/null \
    || rw_fail "picking 75 % did not store it: $(cat "$RW_HOME/.config/$prefs" 2> /dev/null)"
echo "ok: the user's pick of 75 % is stored"
rw_stop

# --- A window saved under the panel, at a scale that fits: below the panel, no word -----------
saved='mkdir -p Quillfen/DUVO
printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DUVO_UI uiScale=\"0.75\" uiDarkMode=\"0\"/>\n" > Quillfen/DUVO/ui.xml
printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"700\"/>\n  <VALUE name=\"windowY\" val=\"4\"/>\n</PROPERTIES>\n" > DUVO.settings'
rw_start "$app" "$shots/saved-under-the-panel" "$saved"
trap cleanup EXIT
expect_inside_work_area "saved under the panel"
[ "$RW_WX" -eq 700 ] && [ "$RW_WY" -eq 32 ] || rw_fail "the window went to ($RW_WX, $RW_WY), not straight below the panel at (700, 32)"
rw_editor_origin 300 532
rw_shot 01-below-the-panel
toast_free="$(rw_pixel 40 440)"
sleep 3
rw_shot 02-later
[ "$(rw_pixel 40 440)" = "$toast_free" ] || rw_fail "a toast showed although the stored scale fits"
echo "ok: moved below the panel at its saved x, with no toast"
