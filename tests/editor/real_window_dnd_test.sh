#!/usr/bin/env bash
# Drag and drop between the standalone and another program's windows (GTK3, through
# gtk_dnd_peer.py) on the current (virtual) display, driven with xdotool: drops that are refused
# say why and never block the next drop, files offered as text are taken, and a kick with
# spaces, '%', '#' and a non-ASCII letter in its name, dragged out of the trigger circle, reaches
# the GTK window as a URI that GLib resolves to the exported WAV. That WAV lasts in the user's
# own Drag Exports, and dragging the same kick out again hands out the same file. An export that
# cannot be written (a folder its user may not write into) starts no drag and shows the toast.
#   real_window_dnd_test.sh STANDALONE SHOTS_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
peer=(/usr/bin/python3 "$here/gtk_dnd_peer.py")
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' || { echo "FAIL: python3-gi with GTK 3 is missing" >&2; exit 1; }

rm -rf "$2"
rw_start "$1" "$2"
RW_SCALE_PCT=100
rw_editor_origin 400 710
user_kicks="$RW_HOME/.config/Quillfen/DUVO/User Kicks"
drops="$RW_HOME/drops"
mkdir -p "$drops"
factory_kick="$(find "$(dirname "$1")/DUVO Presets" -name '*.wav' | sort | head -1)"
[ -n "$factory_kick" ] || rw_fail "no factory kick beside the standalone to drop"
special_name="100% Kick #2 Ä.wav"
cp "$factory_kick" "$drops/$special_name"
cp "$factory_kick" "$drops/Second kick.wav"
echo "just notes" > "$drops/notes.txt"

# A GTK window at the left of the screen: its centre is where every drag starts.
source_x=40; source_y=300
peer_pid=""
start_peer()
{
    "${peer[@]}" "$@" > "$RW_HOME/peer.out" 2>&1 &
    peer_pid=$!
    for _ in $(seq 1 40); do grep -q ready "$RW_HOME/peer.out" && return 0; sleep 0.25; done
    cat "$RW_HOME/peer.out"; rw_fail "the GTK window did not appear"
}
# Waits up to SECONDS (default 0) for the peer to end by itself, once its drag is over, then ends it.
stop_peer()
{
    [ -n "$peer_pid" ] || return 0
    local end=$(( SECONDS + ${1:-0} ))
    while kill -0 "$peer_pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    kill "$peer_pid" 2>/dev/null
    wait "$peer_pid" 2>/dev/null
    peer_pid=""
}
peer_saw() { tr '\n' ' ' < "$RW_HOME/peer.out"; }
# wait_for SECONDS WHAT COMMAND...: until COMMAND holds, or fails saying WHAT and what the GTK
# window saw.
wait_for()
{
    local end=$(( SECONDS + $1 )) what="$2"
    shift 2
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || rw_fail "$what; the GTK window saw: $(peer_saw)"
        sleep 0.2
    done
}
trap 'stop_peer; rw_stop' EXIT

# Drags from the GTK source to the logical point (200, 440) of the editor, the trigger circle,
# jumping straight there as a fast hand would; lets go once the window shows its drop overlay
# (it has taken the drag). Args: screenshot name taken while hovering. The caller waits for what
# the drop does, then ends the source with stop_peer.
drag_from_source_to_circle()
{
    xdotool mousemove $(( source_x + 150 )) $(( source_y + 150 )); sleep 0.3
    xdotool mousedown 1; sleep 0.2
    for d in 10 20 40; do xdotool mousemove $(( source_x + 150 + d )) $(( source_y + 150 )); sleep 0.1; done
    xdotool mousemove "$(rw_screen_x 200)" "$(rw_screen_y 440)"; sleep 0.3
    xdotool mousemove "$(rw_screen_x 202)" "$(rw_screen_y 441)"
    rw_wait_colour 8 300 "236 107 33" 40 "drop overlay's outline while hovering" "$1" 15
    xdotool mouseup 1
}

# --- Files offered as text first (UTF8_STRING, text/plain, then text/uri-list) -------------------
start_peer send "$source_x" "$source_y" "UTF8_STRING,text/plain,text/uri-list" "$drops/Second kick.wav"
drag_from_source_to_circle 20-text-first-hover
wait_for 10 "a file offered as text first was not added" [ -f "$user_kicks/Second kick.wav" ]
stop_peer 5
echo "ok: a file offered as text first was added"

# --- A refused drop: overlay while hovering, the reason afterwards -----------------------------
start_peer send "$source_x" "$source_y" "text/uri-list" "$drops/notes.txt"
drag_from_source_to_circle 21-notes-hover
rw_wait_colour 105 440 "236 107 33" 80 "toast outline after the refused drop" 22-notes-dropped 10
stop_peer 5
[ "$(ls "$user_kicks" | wc -l)" -eq 1 ] || rw_fail "the text file was added: $(ls "$user_kicks")"
echo "ok: notes.txt refused with a toast"

# --- The next drop, to the very same spot, is taken ----------------------------------------------
start_peer send "$source_x" "$source_y" "text/uri-list" "$drops/$special_name"
drag_from_source_to_circle 23-kick-hover
wait_for 10 "the drop after a refused one was lost" [ -f "$user_kicks/$special_name" ]
stop_peer 5
echo "ok: the drop after the refused one was added"
rw_shot 24-kick-added

# --- Drag-out of that kick into a GTK drop target ---------------------------------------------------
drag_exports="$RW_HOME/.config/Quillfen/DUVO/Drag Exports"

target_x=900; target_y=300
# Drags from the trigger circle down and across to the GTK target and lets go there. Args: the
# screenshot name taken just after the drag has begun; "no-drag" when no drag may start; a
# command run then, while the button is still held.
drag_circle_to_target()
{
    received="$RW_HOME/received.txt"; rm -f "$received"
    start_peer receive "$target_x" "$target_y" "$received"
    xdotool mousemove "$(rw_screen_x 200)" "$(rw_screen_y 440)"; sleep 0.2
    xdotool mousedown 1; sleep 0.2
    for y in 470 520 570 620; do xdotool mousemove "$(rw_screen_x 200)" "$(rw_screen_y $y)"; sleep 0.1; done
    rw_shot "$1"
    [ -z "${3:-}" ] || "$3"
    for x in 500 700 860 $(( target_x + 140 )); do xdotool mousemove "$x" $(( target_y + 150 )); sleep 0.2; done
    # A hand over a target is never quite still: each move asks the target again. The window
    # asks again only once the target has answered, so a second question means the first
    # answer (it takes the drop) has arrived: only then is the button let go.
    local d=0 end=$(( SECONDS + 15 ))
    while [ "${2:-}" != no-drag ] && [ "$(grep -c motion "$RW_HOME/peer.out")" -lt 2 ]; do
        [ "$SECONDS" -lt "$end" ] || rw_fail "the drag never reached the GTK window; it saw: $(peer_saw)"
        d=$(( (d + 4) % 12 ))
        xdotool mousemove $(( target_x + 150 + d )) $(( target_y + 150 )); sleep 0.2
    done
    xdotool mouseup 1
    if [ "${2:-}" = no-drag ]; then stop_peer 1; else stop_peer 15; fi
    [ -s "$received" ] || : > "$received"
}

drag_circle_to_target 25-drag-out
[ -s "$received" ] || rw_fail "the GTK window received nothing; it saw: $(peer_saw)"
echo "received: $(cat "$received")"; echo "the GTK window saw: $(peer_saw); DUVO is $RW_WINDOW"
uri="$(head -1 "$received" | cut -f1)"
path="$(head -1 "$received" | cut -f2)"
case "$path" in REFUSED*) rw_fail "GLib refused the URI $uri: $path" ;; esac
[ -f "$path" ] || rw_fail "the URI $uri names $path, which is no file"
head -c 4 "$path" | grep -q RIFF || rw_fail "$path is not a WAV"
case "$uri" in *" "*|*"%"[!0-9A-F]*) rw_fail "the URI is not percent-encoded: $uri" ;; esac
case "$path" in *"100% KICK"*"Ä"*) ;; *) rw_fail "the exported file is not the special kick: $path" ;; esac
grep -q "^RAW b'file:///.*\\\\r\\\\n'$" "$received" || rw_fail "the uri-list line does not end with CR LF"
echo "ok: GLib resolved $uri to the exported WAV"

# It lasts in the user's own Drag Exports (not a runtime or temporary folder), closed to others.
[ "$(dirname "$path")" = "$drag_exports" ] || rw_fail "the export is in $(dirname "$path"), not $drag_exports"
[ "$(stat -c %a "$drag_exports")" = 700 ] || rw_fail "Drag Exports has mode $(stat -c %a "$drag_exports")"
first_inode="$(stat -c %i "$path")"
echo "ok: the export is in Drag Exports, mode 700"

# The same kick with the same knobs again: the very same file, and no second copy.
drag_circle_to_target 26-drag-out-again
[ -s "$received" ] || rw_fail "the GTK window received nothing from the second drag; it saw: $(peer_saw)"
again="$(head -1 "$received" | cut -f2)"
[ "$again" = "$path" ] || rw_fail "the second identical drag handed out $again, not $path"
[ "$(stat -c %i "$path")" = "$first_inode" ] || rw_fail "the second identical drag wrote the file again"
[ "$(ls -A "$drag_exports" | wc -l)" -eq 1 ] || rw_fail "Drag Exports holds more than the one export: $(ls -A "$drag_exports")"
echo "ok: a second identical drag handed out the same file"
kill -0 "$RW_PID" || rw_fail "the standalone died"
rw_stop

# --- An export that cannot be written: no drag, and the toast says why ------------------------------
# Drag Exports is there but its user may not write into it (as root, the standalone runs as
# "nobody", to whom the folder then belongs).
RW_AS_NOBODY=1 rw_start "$1" "$2/failed-export" \
    'mkdir -p "Quillfen/DUVO/Drag Exports" && { [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 Quillfen; } && chmod 500 "Quillfen/DUVO/Drag Exports"'
trap 'stop_peer; rw_stop' EXIT
rw_editor_origin 400 710
# The toast's outline crosses the trigger circle at the top and bottom of its box, where the
# circle's own dark face shows otherwise.
rw_shot 30-before-failed-export
rw_expect_colour 200 423 "34 35 30" 12 "the circle's face where the toast's top edge goes"
rw_expect_colour 200 457 "34 35 30" 12 "the circle's face where the toast's bottom edge goes"
# The toast shows while the drag is tried (it lasts a few seconds).
failed_export_toast()
{
    rw_wait_colour 200 423 "154 76 30" 30 "top edge of the toast saying why the export failed" 31-failed-export 10
    rw_expect_colour 200 457 "154 76 30" 30 "bottom edge of the toast saying why the export failed"
}
drag_circle_to_target 31-failed-export no-drag failed_export_toast
[ ! -s "$received" ] || rw_fail "a drag started although nothing was written: $(cat "$received")"
[ -z "$(ls -A "$RW_HOME/.config/Quillfen/DUVO/Drag Exports")" ] || rw_fail "the failed export left: $(ls -A "$RW_HOME/.config/Quillfen/DUVO/Drag Exports")"
echo "ok: a failed export started no drag and said so in the toast"
kill -0 "$RW_PID" || rw_fail "the standalone died"
echo "all drag-and-drop checks passed"
