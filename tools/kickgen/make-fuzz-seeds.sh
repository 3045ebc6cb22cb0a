#!/usr/bin/env bash
# Remakes the generated seeds of the kick-file fuzzer in fuzz/seeds/kicks: kickgen writes the
# WAV, AIFF, FLAC and Ogg ones, lame (installed by scripts/setup.sh) encodes MP3 ones from
# two of them. The same kickgen and lame write the same bytes. The other files of that folder,
# inputs that once found a fault, are left as they are.
#
#   tools/kickgen/make-fuzz-seeds.sh [kickgen]     (default build/tools/kickgen/kickgen)
set -euo pipefail

cd "$(dirname "$0")/../.."
kickgen="${1:-build/tools/kickgen/kickgen}"
out=fuzz/seeds/kicks

if [ ! -x "$kickgen" ]; then
    echo "make-fuzz-seeds: no kickgen at $kickgen (build it first: cmake --build build --target kickgen)" >&2
    exit 1
fi

"$kickgen" --fuzz-seeds "$out"

mono="$out/mono-16bit-8k.wav"
stereo="$out/stereo-24bit-11k.wav"
# One of each MPEG version and the frame kinds the reader tells apart: MPEG-2.5 at 8 kHz,
# MPEG-1 VBR with its Xing/LAME frame, MPEG-2 joint stereo behind an ID3v2 tag, and MPEG-1
# CBR without any tag frame.
lame --quiet -b 8 "$mono" "$out/mpeg25-8k-mono.mp3"
lame --quiet --resample 32 -V 9 "$mono" "$out/mpeg1-32k-vbr.mp3"
lame --quiet --resample 22.05 -b 32 -m j --add-id3v2 --tt "Seed kick" --ta Quillfen "$stereo" "$out/mpeg2-22k-stereo-id3.mp3"
lame --quiet --resample 44.1 -b 32 -m m -t "$mono" "$out/mpeg1-44k-cbr.mp3"

ls -l "$out"
