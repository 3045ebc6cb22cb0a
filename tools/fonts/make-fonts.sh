#!/usr/bin/env bash
# Fetches Montserrat 0.4.2 from the npm registry and writes our renamed cuts and the font
# licence into assets/fonts/. Run by hand when the fonts change; the build uses the committed files.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent @expo-google-fonts/montserrat@0.4.2 > /dev/null && tar xzf ./*.tgz)
/usr/bin/python3 "$root/tools/fonts/rename_fonts.py" "$work/package" "$root/assets/fonts"
cp "$work/package/LICENSE_FONT" "$root/assets/fonts/OFL.txt"
