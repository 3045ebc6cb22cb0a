#!/usr/bin/python3
"""Renames the Regular, SemiBold and Bold cuts of the open Montserrat typeface (SIL Open Font
License) to our UI family "QFX UI Sans" and writes them into assets/fonts/.

    tools/fonts/rename_fonts.py PACKAGE_DIR OUTPUT_DIR

PACKAGE_DIR is the unpacked npm package @expo-google-fonts/montserrat@0.4.2 (make-fonts.sh
fetches it). Needs Debian's python3-fonttools; the build itself only uses the committed TTFs.
"""
import sys
from pathlib import Path

from fontTools.ttLib import TTFont

FAMILY = "QFX UI Sans"

# source file, output file, then name IDs 1, 2, 4, 6, 16, 17. SemiBold keeps a legacy family of
# its own (ID 1) with subfamily "Regular", as style-linking apps expect of a non-RIBBI weight.
CUTS = [
    ("400Regular/Montserrat_400Regular.ttf", "QFXUISans-Regular.ttf", 400,
     {1: FAMILY, 2: "Regular", 4: "QFX UI Sans Regular", 6: "QFXUISans-Regular", 16: FAMILY, 17: "Regular"}),
    ("600SemiBold/Montserrat_600SemiBold.ttf", "QFXUISans-SemiBold.ttf", 600,
     {1: "QFX UI Sans SemiBold", 2: "Regular", 4: "QFX UI Sans SemiBold", 6: "QFXUISans-SemiBold",
      16: FAMILY, 17: "SemiBold"}),
    ("700Bold/Montserrat_700Bold.ttf", "QFXUISans-Bold.ttf", 700,
     {1: FAMILY, 2: "Bold", 4: "QFX UI Sans Bold", 6: "QFXUISans-Bold", 16: FAMILY, 17: "Bold"}),
]


def check_metrics(font, path):
    """The UI's layout assumes these vertical metrics; refuse a package that differs."""
    got = (font["head"].unitsPerEm, font["hhea"].ascent, font["hhea"].descent, font["hhea"].lineGap)
    if got != (1000, 968, -251, 0):
        sys.exit(f"{path}: unexpected metrics {got}, wanted (1000, 968, -251, 0)")


def rename(source, target, weight, names):
    font = TTFont(source)
    check_metrics(font, source)
    if font["OS/2"].usWeightClass != weight:
        sys.exit(f"{source}: weight class {font['OS/2'].usWeightClass}, wanted {weight}")

    table = font["name"]
    # Drop every old family, style and unique name so no record still says the source's name,
    # then write ours for Windows (3, 1, 0x409) and Mac Roman (1, 0, 0).
    for name_id in (1, 2, 3, 4, 6, 16, 17, 18, 21, 22, 25):
        table.removeNames(nameID=name_id)
    version = font["head"].fontRevision
    names = dict(names)
    names[3] = f"{version:.3f};QFX;{names[6]}"
    for name_id, text in sorted(names.items()):
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)
    font.save(target)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    package, output = Path(sys.argv[1]), Path(sys.argv[2])
    output.mkdir(parents=True, exist_ok=True)
    for source, target, weight, names in CUTS:
        rename(package / source, output / target, weight, names)
        print(output / target)


if __name__ == "__main__":
    main()
