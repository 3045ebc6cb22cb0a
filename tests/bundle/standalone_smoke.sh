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

found=""
for _ in $(seq 1 40); do
    sleep 0.25
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the standalone exited early:"; cat "$home/out.log"; exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"DUVO"'; then
        found=yes
        break
    fi
done

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ -n "$found" ] || { echo "no window named DUVO appeared"; cat "$home/out.log"; exit 1; }
echo "DUVO window appeared"
