#!/usr/bin/env python3
"""Compares two renders sample for sample: raw 32-bit float files (the render host's) or WAV
files (duvo-cli's, 16/24/32-bit PCM). Exits 1 when they differ by more than the tolerance or in
length, printing the largest difference either way.

    compare_audio.py A B [TOLERANCE]      (default 1e-3)
"""
import struct
import sys


def wav_samples(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        chunk = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", chunk[:16])
        elif cid == b"data":
            body = chunk
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    width = bits // 8
    if tag == 3 and bits == 32:
        samples = list(struct.unpack(f"<{len(body) // 4}f", body))
    else:
        scale = float(1 << (bits - 1))
        samples = []
        for i in range(0, len(body) - width + 1, width):
            v = int.from_bytes(body[i:i + width], "little", signed=(bits > 8))
            samples.append((v - 128 if bits == 8 else v) / scale)
    return (channels, rate), samples


def samples(path):
    if path.endswith(".raw"):
        with open(path, "rb") as f:
            data = f.read()
        return None, list(struct.unpack(f"<{len(data) // 4}f", data))
    return wav_samples(path)


def main():
    a_path, b_path = sys.argv[1], sys.argv[2]
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 1e-3
    (a_format, a), (b_format, b) = samples(a_path), samples(b_path)
    if a_format != b_format:
        print(f"formats differ: {a_format} / {b_format}")
        return 1
    if len(a) != len(b):
        print(f"lengths differ: {len(a)} / {len(b)} samples")
        return 1
    if not a or max(abs(x) for x in a) == 0.0:
        print(f"{a_path}: silent")
        return 1
    worst = max(abs(x - y) for x, y in zip(a, b))
    print(f"{len(a)} samples, largest difference {worst:.3g} (tolerance {tolerance:g})")
    return 0 if worst <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
