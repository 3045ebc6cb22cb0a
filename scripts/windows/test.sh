#!/usr/bin/env bash
# make windows-test: the Windows build, run here under Wine, against the Linux build.
#   scripts/windows/test.sh LINUX_BUILD WINDOWS_BUILD
#  1. the unit tests, cross-built, through ctest (Wine is the build's emulator);
#  2. the VST3 in a host of our own: the audio of several knob settings matches Linux's VST3;
#  3. duvo-cli.exe analyse and render: the same pitches and files as Linux's, a non-ASCII name too;
#  4. the standalone's window under Xvfb: palette and layout in a screenshot;
#  5. the installer, silently: files where they belong, the installed VST3 plays, and the
#     uninstaller leaves only the user's own folder.
# Every step runs, and the script fails when one did.
set -uo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
linux="$(cd "${1:?usage: test.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)"
windows="$(cd "${2:?usage: test.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)"
# Before anything is made: an exec runs no EXIT trap.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
work="$(mktemp -d)"
pool="$work/prefixes"
trap 'bash "$root/scripts/windows/wine-run.sh" --stop "$pool"; wineserver -k 2>/dev/null; rm -rf "$work"' EXIT

# A Wine prefix of the run's own, made once: no Mono or Gecko prompts, no messages.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wineboot -i > /dev/null 2>&1
wineserver -w

failures=()
passed_again=()
step() { echo; echo "== $1"; }
failed() { echo "FAIL: $1"; failures+=("$1"); }
win() { winepath -w "$1" 2>/dev/null; }

release="Duvo_artefacts/Release"
kicks="$linux/$release/VST3/DUVO Presets"
kick="$kicks/909.wav"

# 1 -------------------------------------------------------------------------------------------
step "unit tests under Wine"
# A prefix for each test that runs at once, copied from one kept in the build folder.
started=$(date +%s)
bash "$root/scripts/windows/wine-run.sh" --prepare "$windows/wine-template" "$pool" "$(nproc)" \
    || failed "the Wine prefixes for the unit tests"
echo "$(nproc) Wine prefixes in $(($(date +%s) - started)) s"
unit_tests() {
    DUVO_WINE_POOL="$pool" ctest --test-dir "$windows" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
}
# The whole log stays in the build folder, for a failure to be read after the run.
log="$windows/unit-tests-under-wine.log"
if unit_tests > "$log" 2>&1; then
    grep -E "tests passed|Total Test time" "$log"
else
    # On a loaded machine Wine now and then fails a test that has nothing to do with it: the
    # program never starts (no output, a twentieth of a second), or its new threads stall for a
    # minute. A test that failed runs once more; one that fails again fails the step, and one
    # that passes then is named here and in the summary, never passed over in silence.
    first="$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log" | paste -sd ' ')"
    echo "failed at first: $first; run once more (the first log: $log)"
    if unit_tests --rerun-failed > "$log.again" 2>&1; then
        grep -E "tests passed" "$log.again"
        passed_again+=("$first")
    else
        grep -E "tests passed|FAILED|Failed|\*\*\*" "$log.again" | tail -40
        echo "(the whole log: $log.again)"
        failed "unit tests under Wine"
    fi
fi
bash "$root/scripts/windows/wine-run.sh" --stop "$pool"

# 2 -------------------------------------------------------------------------------------------
step "the VST3 in our host: Windows' audio against Linux's"
"$linux/tests/windows/duvo_render_host" "$linux/$release/VST3/DUVO.vst3" "$kick" "$work/linux.raw" \
    || failed "the Linux VST3 did not render"
# JUCE's host finds a Windows VST3 by the library inside the bundle.
wine "$windows/tests/windows/duvo_render_host.exe" "$(win "$windows/$release/VST3/DUVO.vst3/Contents/x86_64-win/DUVO.vst3")" \
    "$(win "$kick")" "$(win "$work/windows.raw")" || failed "the Windows VST3 did not render"
python3 "$root/tests/windows/compare_audio.py" "$work/linux.raw" "$work/windows.raw" 1e-3 \
    || failed "VST3 audio differs between Linux and Windows"

# 3 -------------------------------------------------------------------------------------------
step "duvo-cli.exe against duvo-cli"
cli_linux="$linux/tools/cli/duvo-cli"
cli_windows="$windows/tools/cli/duvo-cli.exe"
mkdir -p "$work/kicks" "$work/out-linux" "$work/out-windows"
cp "$kicks"/*.wav "$work/kicks/"
cp "$kick" "$work/kicks/Café Kick.wav"
( cd "$work/kicks" && "$cli_linux" analyse ./*.wav > "$work/analyse-linux.tsv" ) || failed "duvo-cli analyse (Linux)"
( cd "$work/kicks" && wine "$cli_windows" analyse ./*.wav | tr -d '\r' | sed 's|\\|/|g' > "$work/analyse-windows.tsv" ) \
    || failed "duvo-cli.exe analyse"
if diff "$work/analyse-linux.tsv" "$work/analyse-windows.tsv" > "$work/analyse.diff"; then
    echo "analyse: the same $(($(wc -l < "$work/analyse-linux.tsv") - 1)) kicks, the same pitches"
else
    cat "$work/analyse.diff"; failed "duvo-cli.exe analyse reads other pitches"
fi
grep -q "Café Kick" "$work/analyse-windows.tsv" || failed "duvo-cli.exe analyse lost the non-ASCII name"
settings=(--transient 0.7 --punch 0.4 --length 0.6 --tone -0.3 --output-db -3)
"$cli_linux" render "$work/kicks/Café Kick.wav" -o "$work/out-linux/Café Kick.wav" --quiet "${settings[@]}" \
    || failed "duvo-cli render (Linux)"
wine "$cli_windows" render "$(win "$work/kicks/Café Kick.wav")" -o "$(win "$work/out-windows")" --quiet "${settings[@]}" \
    || failed "duvo-cli.exe render"
if [ -f "$work/out-windows/Café Kick.wav" ]; then
    python3 "$root/tests/windows/compare_audio.py" "$work/out-linux/Café Kick.wav" "$work/out-windows/Café Kick.wav" 1e-3 \
        || failed "duvo-cli.exe render writes another file"
else
    ls "$work/out-windows"; failed "duvo-cli.exe render did not write 'Café Kick.wav'"
fi

# 4 -------------------------------------------------------------------------------------------
step "the standalone's window under Wine"
bash "$root/tests/windows/standalone_window.sh" "$windows/$release/Standalone/DUVO.exe" \
    "$linux/$release/Standalone/DUVO" "$windows/screenshots/wine" \
    || failed "the standalone's window under Wine"

# 5 -------------------------------------------------------------------------------------------
step "the installer, silently"
bash "$root/tests/windows/installer_test.sh" "$(ls "$windows"/DUVO-*-setup.exe | head -n 1)" \
    "$windows/tests/windows/duvo_render_host.exe" "$kick" "$work/linux.raw" \
    || failed "the installer"

echo
if [ ${#passed_again[@]} -gt 0 ]; then
    echo "windows-test: passed only when run again under Wine: ${passed_again[*]}"
fi
if [ ${#failures[@]} -gt 0 ]; then
    printf 'windows-test failed: %s\n' "${failures[@]}"
    exit 1
fi
echo "windows-test: every step passed"
