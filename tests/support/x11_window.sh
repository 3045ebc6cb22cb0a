# Shared by the tests that start the standalone on an X display: its window, found by the
# process that shows it (other tests show DUVO windows on the same display at the same time).
#   source x11_window.sh
#   x11_window_of PID SECONDS
#       Prints the id of the mapped window titled DUVO of process PID once there is one.
#       Returns 1 after SECONDS without one, 2 as soon as PID has exited.
#   x11_window_property PID SECONDS PREFIX XPROP_ARGUMENTS...
#       Prints what follows PREFIX on the line of `xprop -id WINDOW XPROP_ARGUMENTS...` that
#       begins with it, once there is one (a property may land a moment after the window maps);
#       the window is looked up again should it have gone. Returns 1 after SECONDS, 2 as soon as
#       PID has exited.
x11_window_of()
{
    local pid="$1" end=$(( SECONDS + $2 )) window
    while :; do
        kill -0 "$pid" 2> /dev/null || return 2
        # A search walks every window of the display and gives up (BadWindow) when one of them
        # goes away meanwhile, as other tests' windows do; it is simply asked again.
        window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^DUVO$' 2> /dev/null | head -1)"
        [ -n "$window" ] && { echo "$window"; return 0; }
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.25
    done
}

x11_window_property()
{
    local pid="$1" end=$(( SECONDS + $2 )) prefix="$3" window value
    shift 3
    while :; do
        window="$(x11_window_of "$pid" 1)"
        case $? in
            0) ;;
            2) return 2 ;;
            *) window="" ;;
        esac
        if [ -n "$window" ]; then
            value="$(xprop -id "$window" "$@" 2> /dev/null | while IFS= read -r line; do
                [ "${line#"$prefix"}" = "$line" ] || { echo "${line#"$prefix"}"; break; }; done)"
            [ -n "$value" ] && { echo "$value"; return 0; }
        fi
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.25
    done
}
