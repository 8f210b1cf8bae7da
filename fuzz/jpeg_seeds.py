#!/usr/bin/env python3
"""Writes the JPEG fuzz target's seeds (fuzz/jpeg_page_fuzzer.cpp): small seeded pages in each
form a scanner sends (grey, 4:2:0, 4:2:2, 4:4:4, progressive, EXIF, restart markers with
cjpeg when it is installed), each behind the target's 9-byte prefix (flags, brightness,
contrast; little-endian).

    jpeg_seeds.py OUT_DIR
"""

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


def main():
    out = sys.argv[1]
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


if __name__ == "__main__":
    main()
