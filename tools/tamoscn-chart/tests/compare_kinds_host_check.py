#!/usr/bin/env python3
"""Has a reader the project did not write (Pillow, Debian package python3-pil) check what
`tamoscn-chart compare` draws of every pixel kind it reads, in both row orders (host build
only: compare writes PNG through libpng).

  compare_kinds_host_check.py --chart PROGRAM --work DIR

For each kind a 7 x 5 file of seeded pixels (odd width: every row padded) is written, compared
with itself, and the left picture of the PNG must be Pillow's decoding of the file: the same
levels, within 1 for 16-bit pixels (Pillow truncates 5- and 6-bit levels, the chart rounds).
32-bit x-b-g-r bit fields are left out: Pillow reads no such layout (the chart's own table test
has them). Exit 0 when every kind passes, 1 otherwise, 2 for bad usage or a missing Pillow.
"""
import argparse
import io
import os
import random
import struct
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    sys.stderr.write("compare_kinds_host_check.py: Pillow is missing (Debian package python3-pil; "
                     "scripts/bootstrap installs it) for %s\n" % sys.executable)
    sys.exit(2)

WIDTH, HEIGHT = 7, 5
BI_RGB, BI_BITFIELDS = 0, 3


def row_bytes(bits):
    return (WIDTH * bits + 31) // 32 * 4


def bitmap(bits, compression, extra, rows, top_down, colours_used=0):
    """A bitmap file with a 40-byte info header; `rows` are the stored rows, top row first."""
    stored = rows if top_down else rows[::-1]
    pixels = b"".join(stored)
    offset = 14 + 40 + len(extra)
    height = -HEIGHT if top_down else HEIGHT
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, height, 1, bits, compression, len(pixels),
                       3937, 3937, colours_used, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + extra + pixels


def random_rows(rng, bits, pixel):
    """Rows of `pixel(rng)` values packed at `bits` bits, each padded to a 32-bit word."""
    rows = []
    for _ in range(HEIGHT):
        if bits < 8:
            value = 0
            for x in range(WIDTH):
                value = value << bits | pixel(rng)
            packed = value << (row_bytes(bits) * 8 - WIDTH * bits)
            rows.append(packed.to_bytes(row_bytes(bits), "big"))
        else:
            size = bits // 8
            row = b"".join(pixel(rng).to_bytes(size, "little") for _ in range(WIDTH))
            rows.append(row + bytes(row_bytes(bits) - len(row)))
    return rows


def kinds(rng):
    """(name, bits, compression, masks or palette, pixel values, colours used, tolerance)."""
    out = []
    for bits in (1, 4, 8):
        entries = 1 << bits
        palette = bytes(rng.randrange(256) if i % 4 != 3 else 0 for i in range(4 * entries))
        out.append(("%dbit_palette" % bits, bits, BI_RGB, palette,
                    lambda r, n=entries: r.randrange(n), entries, 0))
    masks = lambda *m: struct.pack("<III", *m)
    out += [
        ("16bit_555_plain", 16, BI_RGB, b"", lambda r: r.randrange(1 << 15), 0, 1),
        ("16bit_555_fields", 16, BI_BITFIELDS, masks(0x7C00, 0x03E0, 0x001F),
         lambda r: r.randrange(1 << 15), 0, 1),
        ("16bit_565_fields", 16, BI_BITFIELDS, masks(0xF800, 0x07E0, 0x001F),
         lambda r: r.randrange(1 << 16), 0, 1),
        ("24bit", 24, BI_RGB, b"", lambda r: r.randrange(1 << 24), 0, 0),
        ("32bit_plain", 32, BI_RGB, b"", lambda r: r.randrange(1 << 32), 0, 0),
        ("32bit_bgr_fields", 32, BI_BITFIELDS, masks(0xFF0000, 0xFF00, 0xFF),
         lambda r: r.randrange(1 << 32), 0, 0),
    ]
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--chart", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(34)
    failures = 0
    for name, bits, compression, extra, pixel, colours, tolerance in kinds(rng):
        rows = random_rows(rng, bits, pixel)
        for top_down in (False, True):
            case = "%s_%s" % (name, "top_down" if top_down else "bottom_up")
            data = bitmap(bits, compression, extra, rows, top_down, colours)
            source = os.path.join(args.work, case + ".bmp")
            picture = os.path.join(args.work, case + ".png")
            with open(source, "wb") as f:
                f.write(data)
            run = subprocess.run([args.chart, "compare", source, source, picture],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if run.returncode != 0:
                print("%s: tamoscn-chart compare exited %d: %s"
                      % (case, run.returncode, run.stdout.strip()))
                failures += 1
                continue
            expected = Image.open(io.BytesIO(data)).convert("RGB")
            drawn = Image.open(picture).convert("RGB").crop((0, 0, WIDTH, HEIGHT))
            worst = None
            for y in range(HEIGHT):
                for x in range(WIDTH):
                    want, got = expected.getpixel((x, y)), drawn.getpixel((x, y))
                    off = max(abs(a - b) for a, b in zip(want, got))
                    if off > tolerance and (worst is None or off > worst[0]):
                        worst = (off, x, y, want, got)
            if worst:
                print("%s: pixel (%d, %d) drawn as %s, Pillow reads %s (%d levels off, %d allowed)"
                      % (case, worst[1], worst[2], worst[4], worst[3], worst[0], tolerance))
                failures += 1
            else:
                print("%s: as Pillow reads it" % case)
    print("%d kinds in both row orders, %d failed" % (len(kinds(random.Random(0))), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
