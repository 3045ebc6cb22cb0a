#!/usr/bin/env bash
# The Windows build's emulator: runs a cross-built program under Wine.
#   wine-run.sh PROGRAM.exe ARGS...
#   wine-run.sh --prepare TEMPLATE POOL N   N prefixes in POOL, copies of TEMPLATE (made by
#                                           wineboot the first time), their Wine services started
#   wine-run.sh --stop POOL                 stops those services
# With DUVO_WINE_POOL set to a prepared POOL, each run takes a prefix of the pool that no other
# run holds (flock) and keeps it while it runs: Windows' per-user folders (%APPDATA%) come from
# the prefix, not from the environment, so tests that run at once never share them. Without it
# (kickgen and the listing of the tests at build time) the program runs in the usual prefix.
set -uo pipefail

export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"

prefixes() { find "$1" -mindepth 1 -maxdepth 1 -name 'prefix-*' -type d | sort -V; }

case "${1:-}" in
--prepare)
    template="${2:?usage: wine-run.sh --prepare TEMPLATE POOL N}"
    pool="${3:?usage: wine-run.sh --prepare TEMPLATE POOL N}"
    count="${4:?usage: wine-run.sh --prepare TEMPLATE POOL N}"
    if [ ! -f "$template/system.reg" ]; then
        WINEPREFIX="$template" wineboot -i > /dev/null 2>&1 < /dev/null || exit 1
        WINEPREFIX="$template" wineserver -w
    fi
    mkdir -p "$pool" || exit 1
    for ((i = 0; i < count; i++)); do
        (
            prefix="$pool/prefix-$i"
            rm -rf "$prefix" && mkdir -p "$prefix/drive_c" || exit 1
            # Windows' own files are only read: linked, not copied (some 700 MB a prefix). The
            # registry and the users' folders are each prefix's own.
            tar -C "$template" --exclude=./drive_c/windows -cf - . | tar -C "$prefix" -xf - || exit 1
            cp -a --link "$template/drive_c/windows" "$prefix/drive_c/" || exit 1
            # The server and the services a first program would start, started here: started by
            # a test, they would keep its output pipes (and ctest waiting on them) open for good.
            WINEPREFIX="$prefix" wineserver -p > /dev/null 2>&1 < /dev/null || exit 1
            WINEPREFIX="$prefix" wine cmd /c exit > /dev/null 2>&1 < /dev/null
        ) &
    done
    wait
    [ "$(prefixes "$pool" | wc -l)" -eq "$count" ]
    ;;
--stop)
    pool="${2:?usage: wine-run.sh --stop POOL}"
    for prefix in $(prefixes "$pool"); do
        WINEPREFIX="$prefix" wineserver -k 2> /dev/null
    done
    exit 0
    ;;
*)
    if [ -n "${DUVO_WINE_POOL:-}" ]; then
        mapfile -t pool < <(prefixes "$DUVO_WINE_POOL")
        [ ${#pool[@]} -gt 0 ] || { echo "wine-run.sh: no prefixes in $DUVO_WINE_POOL" >&2; exit 1; }
        # The first free prefix; when all are taken, the wait is for one picked by the process id.
        taken=
        for prefix in "${pool[@]}"; do
            exec {lock}> "$prefix.lock" && flock -n "$lock" && { taken="$prefix"; break; }
            exec {lock}>&-
        done
        if [ -z "$taken" ]; then
            taken="${pool[$(($$ % ${#pool[@]}))]}"
            exec {lock}> "$taken.lock" && flock "$lock" || exit 1
        fi
        export WINEPREFIX="$taken"
        # A test that fails says which prefix it ran in, how, and how soon.
        started=$SECONDS
        wine "$@"
        status=$?
        if [ "$status" -ne 0 ]; then
            echo "wine-run.sh: exit status $status after $((SECONDS - started)) s in $WINEPREFIX" >&2
        fi
        exit "$status"
    fi
    exec wine "$@"
    ;;
esac
