#!/usr/bin/env bash
# When the standalone's own DUVO.settings cannot be read (here a FIFO), the session keeps its
# settings in memory and leaves the file alone; the window says so in the toast, which is gone
# a few seconds later. The same start with a settings file JUCE reads well shows no toast.
#   real_window_settings_toast.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
rm -rf "$2"
RW_SCALE_PCT=100
RW_FIRST_PAINT=0.6 # the toast shows for 2.5 s from the window's start

# Left of the usual toast box, over the trigger circle: only the wide toast a long message
# takes covers it, with the panel colour.
toast_x=40 toast_y=440

rw_start "$1" "$2" 'mkfifo DUVO.settings'
rw_editor_origin 400 710
rw_shot 01-unreadable-settings
toast_fill="45 46 42"    # the light panel (32, 33, 29) at the toast's 92 % over the light background
rw_expect_colour "$toast_x" "$toast_y" "$toast_fill" 8 "toast saying the settings are not saved"
with_toast="$(rw_region_sum 20 410 360 60)"
sleep 3
rw_shot 02-toast-gone
[ "$(rw_region_sum 20 410 360 60)" != "$with_toast" ] || rw_fail "the toast did not go"
echo "ok: the toast went"
[ -p "$RW_HOME/.config/DUVO.settings" ] || rw_fail "DUVO.settings is no longer the FIFO it was"
echo "ok: the FIFO was left alone"
without_toast="$(rw_pixel "$toast_x" "$toast_y")"
rw_stop

rw_start "$1" "$2/readable" 'printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n</PROPERTIES>\n" > DUVO.settings'
rw_editor_origin 400 710
rw_shot 03-readable-settings
[ "$(rw_pixel "$toast_x" "$toast_y")" = "$without_toast" ] \
    || rw_fail "a start with readable settings shows $(rw_pixel "$toast_x" "$toast_y") where the toast would be, not $without_toast"
echo "ok: no toast when the settings could be read"
