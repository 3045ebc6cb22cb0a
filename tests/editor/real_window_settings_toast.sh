#!/usr/bin/env bash
# When the standalone's own DUVO.settings cannot be read whole (a FIFO, a device, a file its
# user may not read, one holding what JUCE would misread), the session keeps its settings in
# memory: the window says so in the toast, which is gone a few seconds later, and the file is
# exactly as it was once the window has quit. Readable settings show no toast; on a full disk
# the save at quit fails and the file it would have replaced is still whole.
#   real_window_settings_toast.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
shots="$2"
rm -rf "$shots"
RW_SCALE_PCT=100
RW_FIRST_PAINT=0.6 # the toast shows for 2.5 s from the window's start

# Left of the usual toast box, over the trigger circle: only the wide toast a long message
# takes covers it, with the panel colour.
toast_x=40 toast_y=440
toast_fill="45 46 42"    # the light panel (32, 33, 29) at the toast's 92 % over the light background

# DUVO.settings as JUCE writes it, with a window position a save at quit would change, and a
# copy outside the home to compare it with. Args: extra VALUE elements.
settings_file()
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="windowX" val="-5000"/>\n%s</PROPERTIES>\n' \
        "${1:-}" > DUVO.settings
    cp DUVO.settings "$RW_HOME/settings.orig"
}
same_as_before='cmp DUVO.settings "$RW_HOME/settings.orig"'

# Args: name, setup (in .config), the check that the file is as it was (in .config).
unreadable_case()
{
    local name="$1"
    rw_start "$RW_APP_UNDER_TEST" "$shots/$name" "$2"
    rw_editor_origin 400 710
    rw_shot 01-toast
    rw_expect_colour "$toast_x" "$toast_y" "$toast_fill" 8 "$name: toast saying the settings are not saved"
    local with_toast; with_toast="$(rw_region_sum 20 410 360 60)"
    sleep 3
    rw_shot 02-toast-gone
    [ "$(rw_region_sum 20 410 360 60)" != "$with_toast" ] || rw_fail "$name: the toast did not go"
    without_toast="$(rw_pixel "$toast_x" "$toast_y")"
    rw_quit
    ( cd "$RW_HOME/.config" && eval "$3" ) || rw_fail "$name: DUVO.settings changed: $(ls -l "$RW_HOME/.config")"
    echo "ok: $name: said in the toast, which went, and the file is as it was after quitting"
    rw_stop
}

RW_APP_UNDER_TEST="$1"
unreadable_case fifo 'mkfifo DUVO.settings' '[ -p DUVO.settings ]'
unreadable_case device 'ln -s /dev/zero DUVO.settings' '[ "$(readlink DUVO.settings)" = /dev/zero ]'
unreadable_case misread "settings_file '  <VALUE name=\"windowY\" val=\"&#x0;\"/>\n'" "$same_as_before"
# JUCE skips one byte-order mark, then finds no root after a second: it would load nothing and
# save over the file at quit.
unreadable_case two-marks "settings_file; { printf '\\357\\273\\277\\357\\273\\277'; cat DUVO.settings; } > marked
    mv marked DUVO.settings; cp DUVO.settings \"\$RW_HOME/settings.orig\"" "$same_as_before"
# Its user may not read it: as root, the standalone runs as "nobody" and the file stays root's.
RW_AS_NOBODY=1 unreadable_case no-permission 'settings_file; chmod 000 DUVO.settings' "$same_as_before"

rw_start "$1" "$shots/readable" 'settings_file'
rw_editor_origin 400 710
rw_shot 01-readable-settings
[ "$(rw_pixel "$toast_x" "$toast_y")" = "$without_toast" ] \
    || rw_fail "a start with readable settings shows $(rw_pixel "$toast_x" "$toast_y") where the toast would be, not $without_toast"
echo "ok: no toast when the settings could be read"
rw_stop

# --- A full disk: the config folder on a small tmpfs, filled up, in a private mount namespace ---
if ! unshare -rm true 2>/dev/null; then
    echo "skipped: this system allows no private mount namespace (unshare -rm)"
    exit 0
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
unshare -rm sh -c '
    home="$1" app="$2"
    mkdir -p "$home/.config" && mount -t tmpfs -o size=256k tmpfs "$home/.config" || exit 99
    cd "$home/.config"
    printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"-5000\"/>\n</PROPERTIES>\n" > DUVO.settings
    cp DUVO.settings "$home/settings.orig"
    head -c 1M /dev/zero > fill 2> /dev/null
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" "$app" > "$home/app.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 60); do sleep 0.25; xdotool search --pid "$pid" --name "^DUVO\$" > /dev/null 2>&1 && break; done
    xdotool search --pid "$pid" --name "^DUVO\$" > /dev/null 2>&1 || { echo "no window on a full disk:"; cat "$home/app.log"; kill "$pid"; exit 1; }
    sleep 1
    kill -INT "$pid"
    for _ in $(seq 1 40); do kill -0 "$pid" 2> /dev/null || break; sleep 0.25; done
    kill -0 "$pid" 2> /dev/null && { kill "$pid"; echo "did not quit on a full disk"; exit 1; }
    cmp DUVO.settings "$home/settings.orig" || { echo "the save on a full disk left:"; cat DUVO.settings; exit 1; }
' sh "$home" "$(realpath "$1")"
case $? in
    0) echo "ok: on a full disk the settings file is whole after quitting" ;;
    99) echo "skipped: tmpfs cannot be mounted here" ;;
    *) rw_fail "full disk: see above" ;;
esac
