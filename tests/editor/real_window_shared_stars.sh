#!/usr/bin/env bash
# Two standalones of one user, side by side, each with a home and settings of its own and one
# per-user data folder (B finds A's through its ~/.config/user-dirs.dirs, as JUCE looks it up):
# a star set or cleared in one window lights or darkens in the other within a few seconds
# without a click, a click does what the star it lands on shows, and a click held down on an
# empty star while the other window stars the kick ends with the kick starred.
#   real_window_shared_stars.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
rm -rf "$2"
RW_SCALE_PCT=100

rw_start "$1" "$2"
a_window="$RW_WINDOW" a_config="$RW_HOME/.config"
rw_start "$1" "$2" "printf 'XDG_CONFIG_HOME=\"%s\"\n' '$a_config' > user-dirs.dirs"
b_window="$RW_WINDOW"
favourites="$a_config/Quillfen/DUVO/favorites.xml"
xdotool windowmove "$a_window" 0 0
xdotool windowmove "$b_window" 640 0
sleep 0.5

lit="236 107 33"   # the accent filling the star
dark="32 33 29"    # the chooser bar inside the outline of an empty star
use() { RW_WINDOW="$1"; rw_editor_origin 400 710; }
stored() { grep -o 'id="[^"]*"' "$favourites" 2>/dev/null; }

# expect_star WINDOW NAME lit|dark WHAT [SECONDS]: the star shows that, at once or within SECONDS.
expect_star()
{
    local colour tries
    colour="$([ "$3" = lit ] && echo "$lit" || echo "$dark")"
    tries=$(( ${5:-0} * 4 + 1 ))
    use "$1"
    for i in $(seq 1 "$tries"); do
        rw_shot "$2"
        rw_colour_is 81 142 "$colour" 30 && { echo "ok: $4 (after $(( (i - 1) * 250 )) ms)"; return; }
        sleep 0.25
    done
    rw_fail "$4: the star is $(rw_pixel 81 142), wanted $3"
}

expect_star "$a_window" 01-a-start dark "A starts with an empty star"
expect_star "$b_window" 01-b-start dark "B starts with an empty star"

# --- A stars the kick; B follows without a click --------------------------------------------
use "$a_window"; rw_click 81 141
expect_star "$a_window" 02-a-starred lit "A's star lights"
kick="$(stored)"
[ -n "$kick" ] || rw_fail "A's star wrote no favourite: $(cat "$favourites" 2>/dev/null)"
expect_star "$b_window" 03-b-follows lit "B's star lights without a click" 3

# --- B clicks its lit star: the kick is no favourite anywhere -------------------------------
use "$b_window"; rw_click 81 141
expect_star "$b_window" 04-b-unstarred dark "B's click darkens its star"
[ -z "$(stored)" ] || rw_fail "the file still holds $(stored) after B un-starred it"
echo "ok: the file no longer holds $kick"
expect_star "$a_window" 05-a-follows dark "A's star darkens without a click" 3

# --- B's click on its empty star, held while A stars the kick, keeps A's star ---------------
# A lies under B for a moment so that a click sent to A's window lands on A's star while the
# pointer's button is held down on B's.
xdotool windowraise "$b_window"
xdotool windowmove "$a_window" 640 0; sleep 0.5
use "$b_window"
xdotool mousemove "$(rw_screen_x 81)" "$(rw_screen_y 141)"; sleep 0.2
xdotool mousedown 1; sleep 0.3
xdotool click --window "$a_window" 1; sleep 0.5
[ "$(stored)" = "$kick" ] || rw_fail "the click sent to A did not star $kick: $(stored)"
xdotool windowmove "$a_window" 0 0; sleep 1.5
expect_star "$a_window" 06-a-starred-again lit "A's star lights again"
expect_star "$b_window" 06-b-held dark "B still shows the empty star its button is down on"
xdotool mouseup 1; sleep 0.5
expect_star "$b_window" 07-b-released lit "B's click on its empty star lights it"
[ "$(stored)" = "$kick" ] || rw_fail "B's click on its empty star left the file with: $(stored)"
echo "ok: the file still holds $kick"

kill -0 "$RW_PID" || rw_fail "a standalone died"
echo "all shared-star checks passed"
