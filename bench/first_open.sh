#!/usr/bin/env bash
# The LV2's first window in a fresh process, beside another open-source LV2 instrument's
# (samplv1, Debian's samplv1-lv2) in the same run: on one private Xvfb, each opens ROUNDS times
# in turn, each time in a fresh process of our small host (first_open_host), from instantiation
# to the first paint of its window. Prints each one's median CPU time (every thread of the
# process, and the child processes it ran) and wall time, and DUVO's over samplv1's. With
# CALLGRIND=1 each opens once under valgrind's callgrind instead, and the figures are
# instructions.
#   [CALLGRIND=1] first_open.sh HOST DUVO_LV2_FOLDER [ROUNDS]
#   bash bench/first_open.sh build/bench/first_open_host build/Duvo_artefacts/Release/LV2
set -uo pipefail
host="$(realpath "$1")"
duvo_lv2="$(realpath "$2")"
rounds="${3:-7}"
other_uri="http://samplv1.sourceforge.net/lv2"
other_lv2="/usr/lib/lv2"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

[ -d "$other_lv2/samplv1.lv2" ] || { echo "samplv1-lv2 is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
duvo_uri="$(LV2_PATH="$duvo_lv2" lv2ls | head -1)"
[ -n "$duvo_uri" ] || { echo "no LV2 plug-in in $duvo_lv2" >&2; exit 1; }

# Both start from nothing saved: a private home, as on a first start.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# open NAME LV2_PATH URI: one fresh process; appends "cpu wall" (instantiation to first paint).
open_once()
{
    local line
    line="$(LV2_PATH="$2" "$host" "$3" 2> "$work/$1.log")" || { cat "$work/$1.log" >&2; echo "$1 did not open" >&2; exit 1; }
    awk '{ printf "%.2f %.2f\n", $2 + $6, $4 + $8 }' <<< "$line" >> "$work/$1.times"
}

# instructions NAME LV2_PATH URI: instantiation and the open, as callgrind counts them, with
# whatever child processes the plug-in runs meanwhile.
instructions()
{
    mkdir -p "$work/$1.cg"
    (cd "$work/$1.cg" && LV2_PATH="$2" valgrind --tool=callgrind --trace-children=yes "$host" "$3" > /dev/null 2> "$work/$1.log") \
        || { cat "$work/$1.log" >&2; echo "$1 did not open under callgrind" >&2; exit 1; }
    local hostfiles
    hostfiles="$(grep -l "^cmd: *$host " "$work/$1.cg"/callgrind.out.*)"
    awk '/^desc: Trigger: Client Request: (instantiate|open)$/ { counted = 1 }
         /^summary:/ && counted { n += $2; counted = 0 }
         END { print n + 0 }' $hostfiles > "$work/$1.host"
    awk '/^summary:/ { n += $2 } END { print n + 0 }' $(grep -L "^cmd: *$host " "$work/$1.cg"/callgrind.out.* || true) /dev/null > "$work/$1.children"
    echo $(( $(cat "$work/$1.host") + $(cat "$work/$1.children") )) $(cat "$work/$1.children")
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ "${CALLGRIND:-}" = 1 ]; then
    read -r ours ours_children <<< "$(instructions duvo "$duvo_lv2" "$duvo_uri")"
    read -r theirs theirs_children <<< "$(instructions samplv1 "$other_lv2" "$other_uri")"
    [ -n "$ours" ] && [ -n "$theirs" ] || exit 1
    awk -v a="$ours" -v ac="$ours_children" -v b="$theirs" -v bc="$theirs_children" 'BEGIN {
        printf "instructions from instantiation to the first paint (child processes among them):\n"
        printf "  DUVO %.1f M (%.1f M), samplv1 %.1f M (%.1f M), DUVO / samplv1 %.2f\n", a / 1e6, ac / 1e6, b / 1e6, bc / 1e6, a / b }'
    exit 0
fi

for _ in $(seq 1 "$rounds"); do
    open_once duvo "$duvo_lv2" "$duvo_uri"
    open_once samplv1 "$other_lv2" "$other_uri"
done

for name in duvo samplv1; do
    cpu="$(cut -d' ' -f1 "$work/$name.times" | median)"
    wall="$(cut -d' ' -f2 "$work/$name.times" | median)"
    echo "$name $cpu $wall"
done | awk -v n="$rounds" '
    { name[NR] = $1; cpu[NR] = $2; wall[NR] = $3 }
    END {
        printf "first window, instantiation to first paint, median of %d fresh processes each:\n", n
        for (i = 1; i <= 2; ++i) printf "  %-8s CPU %6.1f ms   wall %6.1f ms\n", name[i], cpu[i], wall[i]
        printf "  DUVO / samplv1: CPU %.2f, wall %.2f\n", cpu[1] / cpu[2], wall[1] / wall[2]
    }'
