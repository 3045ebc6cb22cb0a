#!/usr/bin/env bash
# The standalone starts and shows its window whatever lies where it reads its files: a FIFO (whose
# open would wait for a writer for ever) or a never-ending device as ui.xml, update.xml,
# favorites.xml or the standalone's own DUVO.settings, and, in User Kicks, a FIFO and a device
# named like kicks, a 1 GiB WAV and a kick whose name is not UTF-8 (which the window renames to a
# readable form when it lists the kicks). A DUVO.settings holding what JUCE would misread (a
# reference to U+0000, a number too long for an int, a negative byte count) is left byte for byte
# as it was, even once the window has quit and saved; one it reads well is saved.
set -uo pipefail
app="$1"
failures=0
source "$(dirname "$0")/../support/x11_window.sh"

# A 16-bit mono 44.1 kHz WAV whose header and size say 1 GiB (sparse: it takes no disk).
huge_wav()
{
    local data=$(( (1 << 30) - 44 ))
    le32() { printf "\\x$(printf %02x $(( $1 & 255 )))\\x$(printf %02x $(( ($1 >> 8) & 255 )))\\x$(printf %02x $(( ($1 >> 16) & 255 )))\\x$(printf %02x $(( ($1 >> 24) & 255 )))"; }
    { printf 'RIFF'; le32 $(( data + 36 )); printf 'WAVEfmt '; le32 16; printf '\x01\x00\x01\x00'; le32 44100; le32 88200
      printf '\x02\x00\x10\x00data'; le32 "$data"; } > "$1"
    truncate -s $(( 1 << 30 )) "$1"
}

# DUVO.settings as JUCE writes it, around the given VALUE elements, and a copy to compare it with.
settings_file()
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n%s\n</PROPERTIES>\n' "$1" > ../../DUVO.settings
    cp ../../DUVO.settings ../../DUVO.settings.orig
}
unchanged='cmp ../../DUVO.settings ../../DUVO.settings.orig'

# With QUIT_CLEANLY set, the standalone is asked to quit by SIGINT (which saves its settings, as
# closing the window does) and must be gone within 10 s; otherwise it is just ended.
run_case()
{
    local name="$1" setup="$2"
    local home; home="$(mktemp -d)"
    local config="$home/.config/Quillfen/DUVO"
    mkdir -p "$config/User Kicks"
    ( cd "$config" && eval "$setup" )

    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" "$app" > "$home/out.log" 2>&1 &
    local pid=$! found=""

    x11_window_of "$pid" 15 > /dev/null && found=yes

    sleep 1 # the window lists the kicks after it appears
    local rss; rss="$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"

    local stuck=""

    if [ -n "${QUIT_CLEANLY:-}" ] && [ -n "$found" ]; then
        kill -INT "$pid" 2>/dev/null
        stuck=yes
        for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || { stuck=""; break; }; sleep 0.25; done
    fi

    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null

    if [ -z "$found" ]; then
        echo "FAIL $name: no window named DUVO appeared"; cat "$home/out.log"; failures=$(( failures + 1 ))
    elif [ -n "$stuck" ]; then
        echo "FAIL $name: the window did not quit on SIGINT"; failures=$(( failures + 1 ))
    elif [ -n "${3:-}" ] && ! ( cd "$config" && eval "$3" ); then
        echo "FAIL $name: window shown, but: $3"; failures=$(( failures + 1 ))
    else
        echo "ok   $name (memory ${rss:-?} kB)"
    fi

    rm -rf "$home"
}

run_case "FIFO as ui.xml" 'mkfifo ui.xml'
run_case "FIFO as update.xml" 'mkfifo update.xml'
run_case "FIFO as favorites.xml" 'mkfifo favorites.xml'
run_case "ui.xml linked to /dev/zero" 'ln -s /dev/zero ui.xml'
run_case "ui.xml linked to /dev/urandom" 'ln -s /dev/urandom ui.xml'
run_case "FIFO as the standalone's DUVO.settings" 'mkfifo ../../DUVO.settings'
run_case "DUVO.settings linked to /dev/zero" 'ln -s /dev/zero ../../DUVO.settings'
QUIT_CLEANLY=1 run_case "a DUVO.settings JUCE reads well is saved at quit" \
    "settings_file '<VALUE name=\"windowX\" val=\"-5000\"/><VALUE name=\"windowY\" val=\"-5000\"/>'" \
    "! $unchanged > /dev/null"
QUIT_CLEANLY=1 run_case "DUVO.settings holding &#x0; is left alone" \
    "settings_file '<VALUE name=\"windowX\" val=\"&#x0;\"/><VALUE name=\"windowY\" val=\"10\"/>'" "$unchanged"
QUIT_CLEANLY=1 run_case "DUVO.settings with a windowX of 99999999999 is left alone" \
    "settings_file '<VALUE name=\"windowX\" val=\"99999999999\"/><VALUE name=\"windowY\" val=\"10\"/>'" "$unchanged"
# JUCE's base64 reader allocates the byte count before the "." first: -1 is SIZE_MAX, std::bad_alloc.
QUIT_CLEANLY=1 run_case "DUVO.settings with a plug-in state of -1 bytes is left alone" \
    "settings_file '<VALUE name=\"filterState\" val=\"-1.AAAA\"/>'" "$unchanged"
# JUCE loads a stored element by writing it back on one line, which after a text node wraps a
# long attribute line with a null line ending: a segmentation fault at start.
long_name="$(printf 'x%.0s' $(seq 1 70))"
QUIT_CLEANLY=1 run_case "DUVO.settings holding text before a long element is left alone" \
    "settings_file '<VALUE name=\"audioSetup\"><DEVICESETUP>text<MIDIINPUT name=\"$long_name\" identifier=\"hw:2,0,0\"/></DEVICESETUP></VALUE>'" \
    "$unchanged"
run_case "odd kicks in User Kicks" \
    "mkfifo 'User Kicks/x.wav'; ln -s /dev/zero 'User Kicks/zero.wav'; mkdir 'User Kicks/folder.wav'
     huge_wav 'User Kicks/huge.wav'; cp \"\$(dirname \"$app\")/DUVO Presets/\"*.wav 'User Kicks/' 2>/dev/null
     head -c 4000 /dev/zero > \"User Kicks/Kick \$(printf '\\xe9').wav\"" \
    "[ -f 'User Kicks/Kick é.wav' ]"

[ "$failures" -eq 0 ] || exit 1
echo "DUVO's window appeared in every case"
