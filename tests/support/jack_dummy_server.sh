# Shared by the tests that play through JACK: a server of the test's own.
#   source jack_dummy_server.sh; jack_dummy_server_start NAME LOG LIFETIME_SECONDS
# Starts jackd with the dummy driver (no sound card) under NAME, so tests and real servers never
# meet, exports JACK_DEFAULT_SERVER for every client the test starts and sets JACK_DUMMY_PID.
# jackd runs under `timeout`, which ends it after LIFETIME_SECONDS even if the test is killed
# before it can clean up. Exits 77 (a skip for ctest) only when this machine cannot run a JACK
# server at all, and 1 when the server does not come up.
jack_dummy_server_start()
{
    export JACK_DEFAULT_SERVER="$1"
    export JACK_NO_AUDIO_RESERVATION=1
    timeout -k 5 "$3" jackd --no-realtime --name "$1" -d dummy -r 48000 -p 256 > "$2" 2>&1 &
    JACK_DUMMY_PID=$!

    if ! timeout 15 jack_wait --wait --server "$1" > /dev/null 2>&1; then
        if ! kill -0 "$JACK_DUMMY_PID" 2> /dev/null; then
            echo "SKIP: jackd cannot run on this machine: $(cat "$2")"
            exit 77
        fi
        echo "FAIL: jackd did not come up within 15 s: $(cat "$2")" >&2
        exit 1
    fi
}
