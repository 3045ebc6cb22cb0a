# Shared by the real-window tests: start the standalone in a private home on the current
# (virtual) display, find where its editor lies, click and press keys in logical coordinates,
# and read pixels of screenshots.
#   source real_window_lib.sh; rw_start APP SHOTS_DIR [SETUP]; ...; rw_stop
# SETUP, when given, runs in the private home's .config before the standalone starts. With
# RW_AS_NOBODY set, a root run starts the standalone as "nobody" (file permissions apply to it),
# from a copy of its folder, in a home that belongs to it; what SETUP makes stays root's.
# Several instances: each rw_start begins another one in a home of its own; RW_PID, RW_HOME
# and RW_WINDOW then name the latest one, and rw_stop ends them all.
set -uo pipefail
RW_STARTED=() # "pid home" of every instance still running
source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_window.sh"

rw_fail() { echo "FAIL: $*" >&2; rw_shot "failure" || true; exit 1; }

rw_start()
{
    RW_APP="$1"
    RW_SHOTS="$2"
    mkdir -p "$RW_SHOTS"
    RW_HOME="$(mktemp -d)"
    export RW_HOME
    mkdir -p "$RW_HOME/.config"
    local app="$RW_APP" as=()

    if [ -n "${RW_AS_NOBODY:-}" ] && [ "$(id -u)" -eq 0 ]; then
        cp -r "$(dirname "$RW_APP")" "$RW_HOME/app" && app="$RW_HOME/app/$(basename "$RW_APP")"
        as=(setpriv --reuid=65534 --regid=65534 --clear-groups env)
        if [ -n "${XAUTHORITY:-}" ]; then
            cp "$XAUTHORITY" "$RW_HOME/xauth" && as+=(XAUTHORITY="$RW_HOME/xauth")
        fi
        chown -R 65534:65534 "$RW_HOME"
    fi

    [ -z "${3:-}" ] || ( cd "$RW_HOME/.config" && eval "$3" ) || rw_fail "setup failed: $3"
    HOME="$RW_HOME" XDG_CONFIG_HOME="$RW_HOME/.config" XDG_DATA_HOME="$RW_HOME/.local/share" \
        "${as[@]}" "$app" > "$RW_HOME/app.log" 2>&1 &
    RW_PID=$!
    RW_STARTED+=("$RW_PID $RW_HOME")
    trap 'rw_stop' EXIT

    RW_WINDOW="$(x11_window_of "$RW_PID" 20)"
    case $? in
        0) ;;
        2) cat "$RW_HOME/app.log"; rw_fail "the standalone exited early" ;;
        *) rw_fail "no DUVO window appeared" ;;
    esac
    sleep "${RW_FIRST_PAINT:-1.5}"
}

# Asks the standalone to quit as closing its window does (SIGINT quits that way and saves).
rw_quit()
{
    kill -INT "$RW_PID" 2>/dev/null
    for _ in $(seq 1 40); do kill -0 "$RW_PID" 2>/dev/null || break; sleep 0.25; done
    kill -0 "$RW_PID" 2>/dev/null && rw_fail "the standalone did not quit on SIGINT"
    wait "$RW_PID" 2>/dev/null
    # Ended: its number is no longer ours to signal, its home stays until rw_stop.
    RW_STARTED=("${RW_STARTED[@]/#$RW_PID /0 }")
    RW_PID=""
}

rw_stop()
{
    local started pid
    for started in "${RW_STARTED[@]}"; do
        pid="${started%% *}"
        if [ "$pid" != 0 ]; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
        rm -rf "${started#* }"
    done
    RW_STARTED=()
    RW_PID=""
    RW_HOME=""
}

# The window's outer geometry: sets RW_WX RW_WY RW_WW RW_WH.
rw_geometry()
{
    eval "$(xdotool getwindowgeometry --shell "$RW_WINDOW" | sed 's/^/RW_/' | sed 's/RW_X=/RW_WX=/; s/RW_Y=/RW_WY=/; s/RW_WIDTH=/RW_WW=/; s/RW_HEIGHT=/RW_WH=/')"
}

# The editor sits at the bottom of the window's content, centred, under the wrapper's title bar.
# Args: the editor's physical width and height. Sets RW_EX RW_EY (screen origin of the editor).
rw_editor_origin()
{
    rw_geometry
    RW_EX=$(( RW_WX + (RW_WW - $1) / 2 ))
    RW_EY=$(( RW_WY + RW_WH - $2 - (RW_WW - $1) / 2 ))
}

# Logical point -> screen point at the current scale (RW_SCALE_PCT: 100 or 75).
rw_screen_x() { echo $(( RW_EX + $1 * RW_SCALE_PCT / 100 )); }
rw_screen_y() { echo $(( RW_EY + $1 * RW_SCALE_PCT / 100 )); }

rw_click()
{
    xdotool mousemove "$(rw_screen_x "$1")" "$(rw_screen_y "$2")"
    sleep 0.15
    xdotool click 1
    sleep "${3:-0.5}"
}

rw_key()
{
    xdotool key --window "$RW_WINDOW" "$1"
    sleep 0.5
}

# A screenshot of the whole screen, kept for review: rw_shot NAME
rw_shot()
{
    import -window root "$RW_SHOTS/$1.png" 2>/dev/null
    RW_LAST_SHOT="$RW_SHOTS/$1.png"
}

# "R G B" of a logical point in the last screenshot.
rw_pixel()
{
    local x y
    x="$(rw_screen_x "$1")"
    y="$(rw_screen_y "$2")"
    convert "$RW_LAST_SHOT" -format "%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]" info:
}

# rw_colour_is X Y "R G B" TOLERANCE: whether the point has that colour in the last screenshot.
rw_colour_is()
{
    local gr gg gb er eg eb d
    read -r gr gg gb <<< "$(rw_pixel "$1" "$2")"
    read -r er eg eb <<< "$3"
    for d in $(( gr - er )) $(( gg - eg )) $(( gb - eb )); do
        [ "${d#-}" -le "$4" ] || return 1
    done
}

# rw_expect_colour X Y "R G B" TOLERANCE WHAT
rw_expect_colour()
{
    rw_colour_is "$1" "$2" "$3" "$4" || rw_fail "$5: pixel at ($1, $2) is $(rw_pixel "$1" "$2"), wanted $3"
    echo "ok: $5 ($(rw_pixel "$1" "$2"))"
}

# rw_wait_colour X Y "R G B" TOLERANCE WHAT SHOT [SECONDS]: takes screenshot SHOT again and again
# until the point has that colour, for up to SECONDS (default 10): the window paints what it
# was told when its message loop gets there, which on a loaded machine takes a while.
rw_wait_colour()
{
    local end=$(( SECONDS + ${7:-10} ))
    rw_shot "$6"
    until rw_colour_is "$1" "$2" "$3" "$4"; do
        [ "$SECONDS" -lt "$end" ] || rw_fail "$5: pixel at ($1, $2) is $(rw_pixel "$1" "$2"), wanted $3"
        sleep 0.2
        rw_shot "$6"
    done
    echo "ok: $5 ($(rw_pixel "$1" "$2"))"
}

# A region of the last screenshot (logical x y w h) as a checksum, to tell states apart.
rw_region_sum()
{
    local x y w h
    x="$(rw_screen_x "$1")"; y="$(rw_screen_y "$2")"
    w=$(( $3 * RW_SCALE_PCT / 100 )); h=$(( $4 * RW_SCALE_PCT / 100 ))
    convert "$RW_LAST_SHOT" -crop "${w}x${h}+${x}+${y}" +repage rgb:- | md5sum | cut -d' ' -f1
}
