#!/usr/bin/env bash
# What an open standalone window costs while nothing happens: the process's CPU ticks (user +
# system, all threads) over a quiet stretch, as a share of one core, and how often its threads
# woke up. Runs on the current display, or on a private Xvfb when there is none. The pointer
# rests in the screen's corner, away from the window, unless POINTER=over puts it on the window.
# JUCE 7.0.5 runs a timer per window at the display's refresh rate (100 Hz where the display
# reports none, as Xvfb) that nothing outside JUCE can stop; JUCE_VBLANK=stopped stops it
# through gdb before measuring, to see what the program itself costs (a diagnostic only).
#   [POINTER=over] [JUCE_VBLANK=stopped] idle_cpu.sh STANDALONE [SECONDS]
set -uo pipefail
app="$1"
seconds="${2:-30}"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

home="$(mktemp -d)"
mkdir -p "$home/.config"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" "$app" > "$home/app.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT

# Let it start, paint and settle (the meter falls to rest, the key cache finishes).
sleep 4
if [ "${POINTER:-away}" = over ]; then
    window="$(xdotool search --onlyvisible --name '^DUVO$' | head -1)"
    [ -n "$window" ] && xdotool mousemove --window "$window" 150 300
else
    xdotool mousemove 0 0
fi
sleep 4

if [ "${JUCE_VBLANK:-}" = stopped ]; then
    command -v gdb > /dev/null || { echo "JUCE_VBLANK=stopped needs gdb" >&2; exit 1; }
    gdb -p "$pid" -batch -ex "break 'juce::LinuxComponentPeer::LinuxVBlankManager::timerCallback()'" -ex continue \
        -ex "set \$stop = (void (*)(void*)) &'juce::Timer::stopTimer()'" -ex 'call $stop ($rdi)' \
        -ex delete -ex detach > "$home/gdb.log" 2>&1 || { cat "$home/gdb.log"; exit 1; }
    grep -q "Breakpoint 1," "$home/gdb.log" || { cat "$home/gdb.log"; echo "the refresh timer was not found" >&2; exit 1; }
    sleep 2
fi
kill -0 "$pid" 2>/dev/null || { cat "$home/app.log"; echo "the standalone exited" >&2; exit 1; }

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches()
{
    cat /proc/"$pid"/task/*/status 2>/dev/null \
        | awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }'
}

t0="$(ticks)"; s0="$(switches)"
sleep "$seconds"
t1="$(ticks)"; s1="$(switches)"

hz="$(getconf CLK_TCK)"
awk -v d=$(( t1 - t0 )) -v hz="$hz" -v s="$seconds" -v w=$(( s1 - s0 )) 'BEGIN {
    printf "cpu %.2f %% of a core (%d ticks in %d s), %.0f thread wake-ups a second\n", 100 * d / hz / s, d, s, w / s }'
