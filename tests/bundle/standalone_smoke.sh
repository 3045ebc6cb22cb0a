#!/usr/bin/env bash
# Starts the standalone on the current (virtual) display, checks that its window appears and that
# it keeps running, then closes it.
set -uo pipefail
app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# A private HOME so the run neither reads nor writes the user's settings.
HOME="$home" "$app" > "$home/out.log" 2>&1 &
pid=$!

source "$(dirname "$0")/../support/x11_window.sh"
found=""
x11_window_of "$pid" 10 > /dev/null && found=yes
kill -0 "$pid" 2>/dev/null || { echo "the standalone exited early:"; cat "$home/out.log"; exit 1; }

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ -n "$found" ] || { echo "no window named DUVO appeared"; cat "$home/out.log"; exit 1; }
echo "DUVO window appeared"
