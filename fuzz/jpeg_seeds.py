#!/usr/bin/env python3
"""Writes the JPEG fuzz target's seeds (fuzz/jpeg_page_fuzzer.cpp): small seeded pages in each
form a scanner sends (grey, 4:2:0, 4:2:2, 4:4:4, progressive, EXIF, restart markers with
cjpeg when it is installed), each behind the target's 9-byte prefix (flags, brightness,
contrast; little-endian). With --acquisition and --adjust, the same pages also as JPEG and
EXIF items through a whole acquisition (fuzz/acquisition_fuzzer.cpp) and in the JPEG form's
row of the adjust target (fuzz/adjust_bitmap_fuzzer.cpp).

    jpeg_seeds.py OUT_DIR [--acquisition DIR] [--adjust DIR]
"""

import argparse
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


def page(width, height, seed, mode="RGB"):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    pixels = np.stack([x * 255 // max(1, width - 1), y * 255 // max(1, height - 1),
                       (x * y) % 256], -1) + rng.normal(0, 12, (height, width, 3))
    image = Image.fromarray(np.clip(pixels, 0, 255).astype(np.uint8), "RGB")
    return image.convert(mode)


def jpeg(image, **options):
    out = io.BytesIO()
    image.save(out, "JPEG", **options)
    return out.getvalue()


def prefix(flags, brightness, contrast):
    return struct.pack("<Bii", flags, brightness, contrast)


def acquisition_prefix(brightness, contrast, item_format, chunk, driver_flags=0):
    """brightness, contrast, category (2: a scan), format (4: JPEG, 5: EXIF), faults, fault
    kind, stream answer, message answer, message index, driver flags, chunk."""
    return struct.pack("<iiBBBBBBBBH", brightness, contrast, 2, item_format, 0, 0, 0, 0, 0,
                       driver_flags, chunk)


def adjust_prefix(brightness, contrast):
    """Flag bit 5: the third registered row, the JPEG form; bit 4: read in place."""
    return struct.pack("<Biiiiii", 0x20 | 0x10, brightness, contrast, 0, 0, 0, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--acquisition")
    parser.add_argument("--adjust")
    args = parser.parse_args()
    out = args.out
    os.makedirs(out, exist_ok=True)
    seeds = {
        "grey": jpeg(page(24, 16, 1, "L"), quality=85),
        "colour_420": jpeg(page(40, 24, 2), quality=80, subsampling=2),
        "colour_422": jpeg(page(23, 17, 3), quality=90, subsampling=1),
        "colour_444": jpeg(page(16, 16, 4), quality=95, subsampling=0),
        "progressive": jpeg(page(32, 24, 5), quality=75, progressive=True),
        "progressive_grey": jpeg(page(17, 9, 6, "L"), quality=85, progressive=True),
        "exif": jpeg(page(16, 8, 7), quality=85, exif=b"Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0"),
    }
    if shutil.which("cjpeg"):
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "page.ppm")
            page(40, 24, 8).save(source)
            for name, arguments in (("restart", ["-restart", "1"]), ("rgb", ["-rgb"]),
                                    ("arithmetic", ["-arithmetic"])):
                seeds[name] = subprocess.run(["cjpeg"] + arguments + [source], check=True,
                                             stdout=subprocess.PIPE).stdout
    for name, data in seeds.items():
        for flags, brightness, contrast, tag in ((2, 150, 300, ""), (0, -200, -500, "_dark")):
            with open(os.path.join(out, name + tag), "wb") as f:
                f.write(prefix(flags, brightness, contrast) + data)
    # Through the filter: JPEG items adjusted (small chunks, two pages, a jam at the end),
    # both settings 0 (unchanged), an EXIF item; bytes that are no JPEG under a JPEG item.
    if args.acquisition:
        os.makedirs(args.acquisition, exist_ok=True)
        for name in ("grey", "colour_420", "progressive", "exif", "restart"):
            if name not in seeds:
                continue
            for tag, head in (("", acquisition_prefix(150, 300, 4, 97)),
                              ("_unchanged", acquisition_prefix(0, 0, 4, 0)),
                              ("_exif_item_batch", acquisition_prefix(-200, 100, 5, 300, 4)),
                              ("_jammed", acquisition_prefix(0, 500, 4, 50, 8))):
                with open(os.path.join(args.acquisition, "jpeg_" + name + tag), "wb") as f:
                    f.write(head + seeds[name])
        with open(os.path.join(args.acquisition, "jpeg_item_holding_text"), "wb") as f:
            f.write(acquisition_prefix(150, 300, 4, 7) + b"not a JPEG, a line of text\n")
        with open(os.path.join(args.acquisition, "jpeg_cut_short"), "wb") as f:
            data = seeds["colour_420"]
            f.write(acquisition_prefix(150, 300, 4, 64) + data[:len(data) // 2])
    if args.adjust:
        os.makedirs(args.adjust, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(args.adjust, "jpeg_form_" + name), "wb") as f:
                f.write(adjust_prefix(150, 300) + data)


if __name__ == "__main__":
    main()
