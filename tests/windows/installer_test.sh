#!/usr/bin/env bash
# The installer under Wine, in a Windows of its own (a fresh prefix): installs silently (/S)
# into the places the README names, the installed VST3 plays in our host as Linux's does, and the
# uninstaller (silent too) takes away everything it put there but leaves the user's own folder.
#   installer_test.sh SETUP.exe duvo_render_host.exe KICK LINUX_RENDER.raw
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
setup="$1" host="$2" kick="$3" linux_render="$4"
work="$(mktemp -d)"
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wineboot -i > /dev/null 2>&1
wineserver -w
c="$WINEPREFIX/drive_c"
user_folder="$c/users/$(whoami)/AppData/Roaming/Quillfen/DUVO"
fail() { echo "FAIL: $*"; exit 1; }

# What the machine holds before, the user's folder already there (kicks, favourites, settings).
mkdir -p "$user_folder/User Kicks" "$user_folder/Drag Exports"
cp "$kick" "$user_folder/User Kicks/Mine.wav"
echo '<favorites/>' > "$user_folder/favorites.xml"
listing() { (cd "$c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print | sort); }
listing > "$work/before.txt"

wine "$setup" /S || fail "the installer failed"
wineserver -w
installed=(
    "Program Files/Common Files/VST3/DUVO.vst3/Contents/x86_64-win/DUVO.vst3"
    "Program Files/Quillfen/DUVO/DUVO.exe"
    "Program Files/Quillfen/DUVO/duvo-cli.exe"
    "Program Files/Quillfen/DUVO/Uninstall DUVO.exe"
    "ProgramData/Microsoft/Windows/Start Menu/Programs/DUVO.lnk"
    "ProgramData/Quillfen/DUVO/Presets/$(basename "$kick")"
)
for f in "${installed[@]}"; do
    [ -f "$c/$f" ] || fail "not installed: C:\\$f"
done
echo "ok: installed in Program Files, Common Files\\VST3 and ProgramData, with a Start-menu entry"
kicks=$(ls "$c/ProgramData/Quillfen/DUVO/Presets" | wc -l)
[ "$kicks" -eq "$(ls "$(dirname "$kick")" | wc -l)" ] || fail "ProgramData holds $kicks factory kicks"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen DUVO' /v QuietUninstallString \
    > /dev/null 2>&1 || fail "no uninstaller registered"
echo "ok: $kicks factory kicks, an uninstaller registered"

# The installed VST3, with a factory kick from where it was installed, as Linux's plays it.
wine "$host" "C:\\Program Files\\Common Files\\VST3\\DUVO.vst3\\Contents\\x86_64-win\\DUVO.vst3" \
    "C:\\ProgramData\\Quillfen\\DUVO\\Presets\\$(basename "$kick")" "$(winepath -w "$work/installed.raw")" \
    || fail "the installed VST3 did not play"
python3 "$here/compare_audio.py" "$linux_render" "$work/installed.raw" 1e-3 || fail "the installed VST3 sounds different"

wine "$c/Program Files/Quillfen/DUVO/Uninstall DUVO.exe" /S || fail "the uninstaller failed"
wineserver -w
sleep 1
listing > "$work/after.txt"
if ! diff "$work/before.txt" "$work/after.txt"; then
    fail "the uninstaller left the machine otherwise than it was before the install"
fi
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen DUVO' > /dev/null 2>&1 \
    && fail "the uninstaller left its registry entry"
cmp -s "$kick" "$user_folder/User Kicks/Mine.wav" || fail "the user's own kick was touched"
echo "ok: uninstalled; only the user's own folder is left, as it was"
