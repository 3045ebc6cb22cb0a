#!/usr/bin/env bash
# The installed LV2 in a real host: lv2info reads ~/.lv2 without an error, and jalv, on a JACK
# server of its own (dummy driver, no sound card), plays DUVO from a MIDI note.
#   lv2_host_test.sh REPOSITORY ARTEFACTS_FOLDER DUVO_CLI JACK_NOTE_PROBE LV2_URI
# With DUVO_TEST_LV2_PATH set, the bundles already installed in that folder are played instead
# (the package test does this), and nothing is installed.
# Exit code 77 (a skip for ctest) only when this machine cannot run a JACK server at all.
set -euo pipefail
repo="$1" artefacts="$2" cli="$3" probe="$4" uri="$5"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in jackd jack_wait jalv lv2info; do
    command -v "$tool" > /dev/null || fail "$tool is missing: scripts/setup.sh installs it"
done

work="$(mktemp -d)"
server="duvo-test-$$"
jackd_pid=""
jalv_pid=""

# Stopped whatever happens, so no server or host outlives the test. Each also runs under
# `timeout`, which ends it even if this script itself is killed before it can clean up.
stop() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
}
cleanup() {
    exec 3>&- 2> /dev/null || true
    stop "$jalv_pid"
    stop "$jackd_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

home="$work/home"
mkdir -p "$home"
if [ -n "${DUVO_TEST_LV2_PATH:-}" ]; then
    export LV2_PATH="$DUVO_TEST_LV2_PATH"
else
    HOME="$home" bash "$repo/scripts/install.sh" "$artefacts" "$cli" > /dev/null || fail "install failed"
    export LV2_PATH="$home/.lv2"
fi
export HOME="$home"

# lv2info reads every bundle on the path, as a host's scan does; any complaint is a fault.
lv2info "$uri" > "$work/lv2info.out" 2> "$work/lv2info.err" || fail "lv2info failed: $(cat "$work/lv2info.err")"
[ ! -s "$work/lv2info.err" ] || fail "lv2info printed errors: $(cat "$work/lv2info.err")"
grep -Eq "Author Email: +mailto:[^ ]+@" "$work/lv2info.out" || fail "no mailto: author e-mail: $(grep Author "$work/lv2info.out")"
grep -q "Bundle: *file://$LV2_PATH/DUVO.lv2/" "$work/lv2info.out" || fail "lv2info did not find the installed bundle"

# A JACK server of our own, under its own name, so tests and real servers never meet.
source "$(dirname "$0")/../support/jack_dummy_server.sh"
jack_dummy_server_start "$server" "$work/jackd.log" 120
jackd_pid="$JACK_DUMMY_PID"

# jalv runs until its command input ends; the fifo stays open on descriptor 3 until then.
mkfifo "$work/jalv.in"
timeout -k 5 90 jalv -x -n duvo-under-test "$uri" < "$work/jalv.in" > "$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3> "$work/jalv.in"

if ! timeout 60 "$probe" duvo-under-test > "$work/probe.log" 2>&1; then
    fail "DUVO in jalv did not play the note.
probe: $(cat "$work/probe.log")
jalv: $(cat "$work/jalv.log")
jackd: $(cat "$work/jackd.log")"
fi

cat "$work/probe.log"
kill -0 "$jalv_pid" 2> /dev/null || fail "jalv quit while playing: $(cat "$work/jalv.log")"

# The end of its input is how jalv is told to quit; it must do so cleanly.
exec 3>&-
for _ in $(seq 100); do
    kill -0 "$jalv_pid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$jalv_pid" 2> /dev/null; then
    fail "jalv did not quit at the end of its input"
fi
wait "$jalv_pid" || fail "jalv quit with an error: $(cat "$work/jalv.log")"
jalv_pid=""
echo "lv2info clean; jalv played $LV2_PATH/DUVO.lv2 from a MIDI note"
