#!/usr/bin/env bash
# The standalone without a display it can use says so on one line of stderr and exits with
# status 1: DISPLAY unset, naming a display no server runs, or naming one that refuses it (an X
# server of the test's own that wants a cookie the standalone lacks). --help and --version answer
# anywhere, an unknown argument is refused with status 2, and none of them writes in the home.
#   standalone_no_display.sh STANDALONE VERSION
set -uo pipefail
app="$1" version="$2"
work="$(mktemp -d)"
xvfb_pid=""
cleanup()
{
    [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A display number no server holds.
absent=97
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done

# An X server that admits only clients with its cookie (the server takes every cookie of its file,
# whatever display the entry names; clients look for their display's).
cookie="$(mcookie)"
xauth -q -f "$work/server-auth" add ":0" . "$cookie" 2> /dev/null
exec 3> "$work/display"
Xvfb -displayfd 3 -auth "$work/server-auth" -nolisten tcp -screen 0 640x480x24 > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 40); do [ -s "$work/display" ] && break; sleep 0.25; done
refusing=":$(head -1 "$work/display")"
[ "$refusing" != ":" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
xauth -q -f "$work/auth" add "$refusing" . "$cookie" 2> /dev/null
: > "$work/no-cookies"

advice="; start it from a desktop session or set DISPLAY"
# name | environment (env arguments) | arguments | status | stdout (a pattern) | stderr (a pattern)
cases=(
    "unset|-u DISPLAY||1||DUVO: cannot open a display, as DISPLAY is not set$advice"
    "empty|DISPLAY=||1||DUVO: cannot open a display, as DISPLAY is not set$advice"
    "absent|DISPLAY=:$absent||1||DUVO: cannot open the display ':$absent'$advice"
    "refusing|DISPLAY=$refusing XAUTHORITY=$work/no-cookies||1||DUVO: cannot open the display '$refusing' (*)$advice"
    "version|-u DISPLAY|--version|0|DUVO $version|"
    "help|-u DISPLAY|--help|0|Usage: duvo [[]--help * --version[]]*|"
    "unknown|-u DISPLAY|--verbose|2||duvo: unexpected argument '--verbose'; see duvo --help"
    "extra|-u DISPLAY|--version now|2||duvo: unexpected argument 'now'; see duvo --help"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name environment arguments want_status want_out want_err <<< "$entry"
    home="$work/home-$name"
    mkdir -p "$home"
    # shellcheck disable=SC2086 # the environment and the arguments are word lists
    env $environment HOME="$home" timeout 20 "$app" $arguments > "$work/out" 2> "$work/err"
    status=$?
    out="$(cat "$work/out")" err="$(cat "$work/err")"
    [ "$status" -eq "$want_status" ] || fail "$name: exit status $status, wanted $want_status; stderr: $err"
    # shellcheck disable=SC2053 # the wanted texts are patterns
    [[ "$err" == $want_err ]] || fail "$name: stderr is '$err', wanted '$want_err'"
    [ "$(wc -l < "$work/err")" -le 1 ] || fail "$name: more than one line on stderr: $err"
    [[ "$out" == $want_out ]] || fail "$name: stdout is '$out', wanted '$want_out'"
    [ -z "$(ls -A "$home")" ] || fail "$name: wrote in the home: $(ls -AR "$home")"
    echo "ok: $name: status $status${err:+, \"$err\"}${out:+, \"$(head -1 <<< "$out")\"}"
done

# The one X server that refused is still there, and a client with its cookie gets in.
XAUTHORITY="$work/auth" DISPLAY="$refusing" xdpyinfo > /dev/null 2>&1 || fail "the refusing X server admits no one at all"
echo "ok: that server admits its cookie's holder"
