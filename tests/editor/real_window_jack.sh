#!/usr/bin/env bash
# The standalone on a JACK server of the test's own (dummy driver, under a private name): with no
# audio setup saved, it takes JACK, its two outputs appear connected to the system playback ports,
# and a click on the trigger circle is heard on both (recorded with jack_rec). A saved ALSA choice
# is kept while the server runs: DUVO registers no JACK ports and saves ALSA again at quit.
#   real_window_jack.sh STANDALONE SHOTS_DIR
# Exit code 77 (a skip for ctest) only when this machine cannot run a JACK server at all.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/real_window_lib.sh"
app="$1"
shots="$2"
rm -rf "$shots"
RW_SCALE_PCT=100
RW_SHOTS="$shots/setup"   # where rw_fail leaves its screenshot until the standalone runs
mkdir -p "$RW_SHOTS"

for tool in jackd jack_wait jack_lsp jack_rec; do
    command -v "$tool" > /dev/null || rw_fail "$tool is missing: scripts/setup.sh installs it"
done

work="$(mktemp -d)"
jackd_pid=""
cleanup()
{
    rw_stop
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2> /dev/null
        wait "$jackd_pid" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

source "$here/../support/jack_dummy_server.sh"
jack_dummy_server_start "duvo-standalone-test-$$" "$work/jackd.log" 150
jackd_pid="$JACK_DUMMY_PID"

# An ALSA output in the home (a null device), so that ALSA has a device to offer as on any desktop
# with a sound card, and JACK is not merely the only one there is. Its writes return at once, so a
# standalone playing there spins: it runs niced, and briefly.
alsa_device='printf "pcm.duvotest {\n  type null\n  hint { show on description \"DUVO test output\" }\n}\n" > ../.asoundrc'

# --- No audio setup saved: JACK, connected as JACK programs are ---------------------------------
rw_start "$app" "$shots/jack" "$alsa_device"
renice -n 19 -p "$RW_PID" > /dev/null
trap cleanup EXIT   # rw_start set its own
rw_editor_origin 400 710
for _ in $(seq 1 20); do
    jack_lsp 2> /dev/null | grep -q '^DUVO:out_2$' && break
    sleep 0.25
done
jack_lsp -c > "$work/ports" 2> /dev/null
for n in 1 2; do
    grep -qx "DUVO:out_$n" "$work/ports" || rw_fail "no DUVO:out_$n port on the JACK server: $(cat "$work/ports"; cat "$RW_HOME/app.log")"
    grep -A1 -x "DUVO:out_$n" "$work/ports" | grep -qx "   system:playback_$n" \
        || rw_fail "DUVO:out_$n is not connected to system:playback_$n: $(cat "$work/ports")"
done
echo "ok: DUVO:out_1 and DUVO:out_2 play into system:playback_1 and _2"

# Four seconds of both outputs; the trigger is clicked after the first one.
timeout 20 jack_rec -f "$work/kick.wav" -d 4 -b 16 DUVO:out_1 DUVO:out_2 > "$work/rec.log" 2>&1 &
rec_pid=$!
sleep 1.2
rw_shot 01-before-click
rw_click 200 440 0.1                 # the trigger circle
rw_shot 02-clicked
wait "$rec_pid" || rw_fail "jack_rec failed: $(cat "$work/rec.log")"

# The first half second, before the click, is silent; both channels then peak over -20 dBFS.
/usr/bin/python3 - "$work/kick.wav" <<'EOF' || rw_fail "the click was not heard on DUVO's JACK outputs"
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    samples = array.array("h", w.readframes(w.getnframes()))
assert channels == 2, channels
for c in range(2):
    channel = samples[c::2]
    before = max(map(abs, channel[:rate // 2]), default=0) / 32768
    peak = max(map(abs, channel), default=0) / 32768
    print(f"channel {c + 1}: peak {peak:.3f} over {len(channel) / rate:.1f} s, {before:.4f} before the click")
    if before > 0.001 or peak < 0.1:
        sys.exit(1)
EOF
echo "ok: the click on the trigger circle is heard on both JACK outputs"
rw_quit
grep -q 'deviceType="JACK"' "$RW_HOME/.config/DUVO.settings" \
    || rw_fail "the JACK setup was not saved: $(cat "$RW_HOME/.config/DUVO.settings")"
rw_stop

# --- A saved ALSA choice stays, server or not ---------------------------------------------------
alsa_setup="$alsa_device"'
printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"DUVO test output\" audioInputDeviceName=\"\"/>\n  </VALUE>\n</PROPERTIES>\n" > DUVO.settings'
RW_FIRST_PAINT=0.5 rw_start "$app" "$shots/alsa" "$alsa_setup"
trap cleanup EXIT
renice -n 19 -p "$RW_PID" > /dev/null
sleep 1
jack_lsp > "$work/ports" 2> /dev/null
grep -q '^DUVO' "$work/ports" && rw_fail "with ALSA saved, DUVO registered JACK ports: $(cat "$work/ports")"
rw_quit
grep -q 'deviceType="ALSA" audioOutputDeviceName="DUVO test output"' "$RW_HOME/.config/DUVO.settings" \
    || rw_fail "the saved ALSA choice did not stay: $(cat "$RW_HOME/.config/DUVO.settings")"
echo "ok: a saved ALSA choice is kept while a JACK server runs"
