#!/usr/bin/env bash
# The standalone's window carries DUVO's icon (_NET_WM_ICON, what task bars and window switchers
# show) and the class the menu entry names (StartupWMClass), on the current (virtual) display.
#   window_icon_test.sh STANDALONE ICON_PNG DESKTOP_ENTRY
set -uo pipefail
app="$1" icon_png="$2" desktop_entry="$3"
home="$(mktemp -d)"
pid=""
cleanup() {
    [ -z "$pid" ] || { kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; }
    rm -rf "$home"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

source "$(dirname "$0")/../support/x11_window.sh"

# A private HOME so the run neither reads nor writes the user's settings.
HOME="$home" "$app" > "$home/out.log" 2>&1 &
pid=$!

# Each property is read from the window the standalone shows by then (it may replace the one it
# made first); the icon may land a moment after the window maps.
gone() { kill -0 "$pid" 2> /dev/null || echo ", and the standalone exited: $(cat "$home/out.log")"; }
x11_window_of "$pid" 15 > /dev/null || fail "no window named DUVO appeared$(gone)"
icon="$(x11_window_property "$pid" 15 "_NET_WM_ICON=" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON)" \
    || fail "the DUVO window has no icon$(gone)"
mapfile -t values < <(tr -d ' ' <<< "$icon" | tr ',' '\n')

width="${values[0]}" height="${values[1]}"
[ "$width" = 128 ] && [ "$height" = 128 ] || fail "the window's icon is ${width} × ${height}, not 128 × 128"
[ "${#values[@]}" -ge $((2 + width * height)) ] || fail "the window's icon holds ${#values[@]} numbers"

# One pixel of the window's icon as "r g b a"; the property holds ARGB words after the size.
icon_pixel() {
    local argb="${values[2 + $2 * width + $1]}"
    echo "$(((argb >> 16) & 255)) $(((argb >> 8) & 255)) $((argb & 255)) $(((argb >> 24) & 255))"
}
# The same pixel of the icon file.
file_pixel() {
    convert "$icon_png" -crop "1x1+$1+$2" -depth 8 txt:- | sed -n 's/^0,0: *(\([^)]*\)).*/\1/p' | tr ',' ' ' | cut -d' ' -f1-4
}
close() {
    local -a a b
    read -ra a <<< "$1"
    read -ra b <<< "$2"
    for i in 0 1 2 3; do
        local d=$((a[i] - b[i]))
        [ "${d#-}" -le "$3" ] || return 1
    done
}

# Corners: outside the disc, clear. The wave's first point (left, on the middle line): the accent
# orange. Below the wave, inside the disc: the dark panel, opaque.
for corner in "0 0" "127 0" "0 127" "127 127"; do
    read -r x y <<< "$corner"
    [ "$(icon_pixel "$x" "$y" | cut -d' ' -f4)" = 0 ] || fail "icon corner ($x, $y) is not transparent: $(icon_pixel "$x" "$y")"
done
close "$(icon_pixel 20 64)" "236 107 33 255" 24 || fail "the icon's wave start is not the accent colour: $(icon_pixel 20 64)"
read -r r g b a <<< "$(icon_pixel 64 110)"
[ "$a" = 255 ] && [ "$r" -lt 64 ] && [ "$g" -lt 64 ] && [ "$b" -lt 64 ] || fail "the icon's disc is not dark and opaque: $r $g $b $a"
for point in "20 64" "64 110" "64 64" "100 30"; do
    read -r x y <<< "$point"
    close "$(icon_pixel "$x" "$y")" "$(file_pixel "$x" "$y")" 3 \
        || fail "pixel ($x, $y) of the window's icon is $(icon_pixel "$x" "$y"), the icon file's $(file_pixel "$x" "$y")"
done

# The menu entry's StartupWMClass matches the window's class, so docks group the window with it.
class="$(x11_window_property "$pid" 15 "WM_CLASS(STRING) = " WM_CLASS | sed -n 's/^"\([^"]*\)", "\([^"]*\)"$/\2/p')"
grep -qx "StartupWMClass=$class" "$desktop_entry" || fail "the window's class is '$class'; the menu entry says $(grep StartupWMClass "$desktop_entry")"

echo "the DUVO window shows the 128 × 128 icon; its class $class matches the menu entry"
