#!/usr/bin/python3
"""Generated scanned-page-like TIFF files through the TIFF form (the test-only program
tamoscn-tiff-adjust), each output read back by Pillow and by libtiff's tiffdump: the same page
count, sizes and modes; 8-bit samples exactly the engine's tables applied to the source's;
16-bit samples exactly the 16-bit rule's tables (read by libtiff), their high bytes within one level
of the 8-bit table's; palette indices kept and the colour map through the 16-bit rule; pages the engine keeps, byte
for byte; every tag kept with its type and count (strip and tile offsets and byte counts
rewritten, SHORT possibly widened to LONG); EXIF read back through getexif; at most 1.15 times
the source's size. Files with no page the engine adjusts are refused.

The same files and settings go through one of three routes (--route): the test program itself
(engine), tamoscn-adjust (adjust), or tamoscn-scan with the filter module, a TIFF item through
the filter (scan). On the tools' routes the output must be the test program's byte for byte, and
every check above is made on it; a file the engine refuses is refused by tamoscn-adjust (exit 1,
no output) and reaches the application as written through the module. --subset takes a few
files and two settings (the routes under Wine, where every run starts a process of the
emulator)."""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tiff_files import Tag, read_pages, write_tiff  # noqa: E402

SETTINGS = [(150, 300), (-200, 100), (0, -500)]
SUBSET_SETTINGS = [(150, 300), (0, -500)]
SUBSET_FILES = {"grey_tiles_lzw_predictor", "grey_big_endian_lzw", "rgb_lzw_predictor",
                "rgba_lzw", "rgb16_lzw_predictor_big_endian", "palette4", "mixed_three",
                "mixed_kept", "mixed_sixteen", "jpeg_only"}
CLASS_ID = "A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6"
REWRITTEN = {273, 279, 324, 325, 34665, 34853}
W, H = 96, 72

failures = []


def fail(case, message):
    failures.append(f"{case}: {message}")
    print(f"FAIL {case}: {message}")


class Runner:
    def __init__(self, args):
        self.args = args
        self.prefix = args.emulator.split(";") if args.emulator else []
        self.tables = {}

    def run(self, *argv):
        return subprocess.run(self.prefix + [self.args.adjust, *map(str, argv)],
                              capture_output=True, text=True, timeout=300)

    def route(self, source, out, b, c):
        """The route's run of `source` into `out`: its exit status and what it said."""
        args = self.args
        if args.route == "adjust":
            argv = [args.tool, "--brightness", b, "--contrast", c, source, out]
        else:
            config = ["--config-folder", args.config_folder] if args.config_folder else []
            argv = [args.tool, "--module", args.module, *config, "--write-config", CLASS_ID,
                    "--format", "tiff", "--brightness", b, "--contrast", c, source, out]
        done = subprocess.run(self.prefix + [str(v) for v in argv], capture_output=True,
                              text=True, errors="replace", timeout=300)
        return done.returncode, (done.stdout + done.stderr).strip()

    def numbers(self, *argv):
        done = self.run(*argv)
        if done.returncode != 0:
            raise RuntimeError(f"{argv}: {done.stderr}")
        return [int(v) for v in done.stdout.split()]

    def colour_table(self, b, c):
        key = ("colour", b, c)
        if key not in self.tables:
            self.tables[key] = np.array(self.numbers("--colour-table", b, c), dtype=np.uint8)
        return self.tables[key]

    def tone_table(self, b, c, levels):
        # The mean as the engine takes it: the exact sum over the pixel count (first taken to
        # single precision) in double precision, rounded to single precision.
        total = int(levels.astype(np.uint64).sum())
        mean = np.float32(float(total) / float(np.float32(levels.size)))
        bits = struct.unpack("<I", struct.pack("<f", mean))[0]
        return np.array(self.numbers("--tone-table", b, c, f"{bits:08x}"), dtype=np.uint8)

    def level_table16(self, b, c):
        key = ("level16", b, c)
        if key not in self.tables:
            self.tables[key] = np.array(self.numbers("--level-table16", b, c), dtype=np.uint16)
        return self.tables[key]

    def tone_table16(self, b, c, levels):
        # The grey 16-bit rule stands on the 8-bit tone table from the high bytes' mean.
        total = int((levels.astype(np.uint64) >> 8).sum())
        mean = np.float32(float(total) / float(np.float32(levels.size)))
        bits = struct.unpack("<I", struct.pack("<f", mean))[0]
        return np.array(self.numbers("--tone-table16", b, c, f"{bits:08x}"), dtype=np.uint16)


# --- the pages ---------------------------------------------------------------------------------

def scanned_grey(rng):
    y, x = np.mgrid[0:H, 0:W]
    page = 200 - (x + y) // 2 + rng.integers(-12, 13, size=(H, W))
    page[20:26, 10:80] = 30  # a line of "text"
    return np.clip(page, 0, 255).astype(np.uint8)


def scanned_rgb(rng):
    grey = scanned_grey(rng).astype(int)
    rgb = np.stack([grey, np.clip(grey + 20, 0, 255), np.clip(grey - 30, 0, 255)], axis=2)
    return (rgb + rng.integers(-5, 6, size=rgb.shape)).clip(0, 255).astype(np.uint8)


def base_tags(spp, bits, photometric, rows, extra=()):
    tags = [Tag(256, 3, [W]), Tag(257, 3, [H]), Tag(258, 3, [bits] * spp), Tag(259, 3, [1]),
            Tag(262, 3, [photometric]), Tag(277, 3, [spp]), Tag(278, 3, [rows]),
            Tag(282, 5, [(300, 1)]), Tag(283, 5, [(300, 1)]), Tag(296, 3, [2]),
            Tag(305, 2, b"scanner 1.0\0"), Tag(306, 2, b"2027:01:04 12:00:00\0"),
            Tag(270, 2, b"feeder page\0")]
    return tags + list(extra)


def strips_of(rows_bytes, rows_per_strip):
    return [b"".join(rows_bytes[i:i + rows_per_strip]) for i in range(0, len(rows_bytes), rows_per_strip)]


def write_page(path, pixels, photometric, spp, bits=8, rows=16, extra=(), sub=None, big=False,
               packed_rows=None):
    rows_bytes = packed_rows if packed_rows is not None else [pixels[r].tobytes() for r in range(H)]
    write_tiff(path, [(base_tags(spp, bits, photometric, rows, extra), strips_of(rows_bytes, rows), sub)],
               big_endian=big)


def patch_compression(source, target, compression):
    """`source` with its pages' compression tag set to `compression` (a SHORT inline)."""
    data = bytearray(open(source, "rb").read())
    order = ">" if data[:2] == b"MM" else "<"
    (at,) = struct.unpack_from(order + "I", data, 4)
    while at:
        (n,) = struct.unpack_from(order + "H", data, at)
        for i in range(n):
            entry = at + 2 + 12 * i
            if struct.unpack_from(order + "H", data, entry)[0] == 259:
                struct.pack_into(order + "H", data, entry + 8, compression)
        (at,) = struct.unpack_from(order + "I", data, at + 2 + 12 * n)
    open(target, "wb").write(data)


def make_files(work, tiffcp, rng):
    grey = scanned_grey(rng)
    rgb = scanned_rgb(rng)
    alpha = np.fromfunction(lambda y, x: (x * 2 + y) % 256, (H, W)).astype(np.uint8)
    rgba = np.dstack([rgb, alpha])
    files = {}

    def path(name):
        return os.path.join(work, name + ".tif")

    def cp(name, source, *options):
        subprocess.run([tiffcp, *options, *[path(s) for s in source], path(name)], check=True,
                       capture_output=True)
        files[name] = path(name)

    icc = bytes(rng.integers(0, 256, size=300, dtype=np.uint8))
    exif = [Tag(36867, 2, b"2027:01:04 11:59:58\0"), Tag(33434, 5, [(1, 60)]),
            Tag(37500, 7, b"MAKERNOTE" + bytes(range(40)))]
    rich = [Tag(34675, 7, icc), Tag(700, 1, b"<x:xmpmeta>scan</x:xmpmeta>"),
            Tag(33723, 7, b"\x1c\x02\x05\x00\x04page")]
    gps = [Tag(0, 1, [2, 3, 0, 0]), Tag(1, 2, b"N\0"), Tag(2, 5, [(48, 1), (51, 1), (2400, 100)])]
    write_page(path("grey_none"), grey, 1, 1, extra=rich, sub={34665: exif, 34853: gps})
    files["grey_none"] = path("grey_none")
    write_page(path("grey_min_is_white"), 255 - grey, 0, 1, rows=9)
    files["grey_min_is_white"] = path("grey_min_is_white")
    write_page(path("grey_big_endian_none"), grey, 1, 1, sub={34665: exif}, big=True)
    files["grey_big_endian_none"] = path("grey_big_endian_none")
    cp("grey_lzw", ["grey_none"], "-c", "lzw")
    cp("grey_lzw_predictor", ["grey_none"], "-c", "lzw:2", "-r", "8")
    cp("grey_packbits", ["grey_none"], "-c", "packbits")
    cp("grey_tiles_lzw_predictor", ["grey_none"], "-c", "lzw:2", "-t", "-w", "32", "-l", "32")
    cp("grey_big_endian_lzw", ["grey_none"], "-B", "-c", "lzw")
    write_page(path("rgb_none"), rgb, 2, 3, rows=10)
    files["rgb_none"] = path("rgb_none")
    cp("rgb_lzw_predictor", ["rgb_none"], "-c", "lzw:2")
    cp("rgb_tiles_packbits", ["rgb_none"], "-c", "packbits", "-t", "-w", "48", "-l", "16")
    write_page(path("rgba_none"), rgba, 2, 4, extra=[Tag(338, 3, [2])])
    files["rgba_none"] = path("rgba_none")
    cp("rgba_lzw", ["rgba_none"], "-c", "lzw:2")
    cp("grey_deflate_predictor", ["grey_none"], "-c", "zip:2")
    cp("rgb_deflate", ["rgb_none"], "-c", "zip")
    patch_compression(path("rgb_deflate"), path("rgb_old_deflate"), 32946)
    files["rgb_old_deflate"] = path("rgb_old_deflate")
    rgb16 = (rgb.astype(np.uint16) * 257 + rng.integers(0, 257, size=rgb.shape)).astype(np.uint16)
    write_page(path("rgb16_none"), rgb16.astype("<u2"), 2, 3, bits=16, rows=12)
    files["rgb16_none"] = path("rgb16_none")
    cp("rgb16_lzw_predictor_big_endian", ["rgb16_none"], "-B", "-c", "lzw:2")
    cp("rgb16_deflate_predictor", ["rgb16_none"], "-c", "zip:2")
    grey16 = (grey.astype(np.uint16) * 257 + rng.integers(0, 257, size=grey.shape)).astype(np.uint16)
    write_page(path("grey16_min_is_white"), (65535 - grey16).astype(">u2"), 0, 1, bits=16,
               rows=20, big=True)
    files["grey16_min_is_white"] = path("grey16_min_is_white")
    write_page(path("grey16_none"), grey16.astype("<u2"), 1, 1, bits=16)
    files["grey16_none"] = path("grey16_none")
    cp("grey16_deflate_predictor", ["grey16_none"], "-c", "zip:2")
    palette = [int(v) for v in rng.integers(0, 65536, size=3 * 256)]
    indices = (grey // 16 * 16 + rng.integers(0, 16, size=grey.shape)).astype(np.uint8)
    write_page(path("palette8"), indices, 3, 1, extra=[Tag(320, 3, palette)])
    files["palette8"] = path("palette8")
    cp("palette8_lzw", ["palette8"], "-c", "lzw")
    cp("palette8_deflate", ["palette8"], "-c", "zip")
    packed = [bytes(((indices[r, x] >> 4) << 4) | (indices[r, x + 1] >> 4) for x in range(0, W, 2))
              for r in range(H)]
    write_page(path("palette4"), None, 3, 1, bits=4, extra=[Tag(320, 3, palette[:16] + palette[256:272] + palette[512:528])],
               packed_rows=packed)
    files["palette4"] = path("palette4")
    Image.fromarray(grey > 128).save(path("g4_only"), compression="group4")
    files["g4_only"] = path("g4_only")
    cp("jpeg_only", ["rgb_none"], "-c", "jpeg", "-r", "16")
    cp("mixed_three", ["grey_lzw", "rgb_lzw_predictor", "palette8"])
    cp("mixed_kept", ["rgb_lzw_predictor", "g4_only", "jpeg_only", "grey_min_is_white"])
    cp("mixed_sixteen", ["grey16_none", "rgb_deflate", "g4_only", "rgb16_none"])
    return files


# --- the checks --------------------------------------------------------------------------------

def tiffdump_tags(tiffdump, path):
    """Per directory of the main chain: tag -> (type, count, printed values), by libtiff."""
    text = subprocess.run([tiffdump, path], capture_output=True, text=True, check=True).stdout
    pages = []
    for line in text.splitlines():
        if line.startswith("Directory "):
            pages.append({})
            continue
        m = re.match(r".*\((\d+)\)(?: \(0x[0-9a-fA-F]+\))? (\w+) \((\d+)\) (\d+)<(.*)>$", line)
        if not m:
            m = re.match(r"(\d+) \(0x[0-9a-fA-F]+\) (\w+) \((\d+)\) (\d+)<(.*)>$", line)
            if m:
                pages[-1][int(m.group(1))] = (int(m.group(3)), int(m.group(4)), m.group(5))
            continue
        pages[-1][int(m.group(1))] = (int(m.group(3)), int(m.group(4)), m.group(5))
    return pages


def page_kind(tags):
    def one(tag, default):
        return tags[tag][2][0] if tag in tags else default
    bits, spp = one(258, 1), one(277, 1)
    photometric, compression = one(262, -1), one(259, 1)
    if bits == 1 or compression not in (1, 5, 8, 32773, 32946) and photometric != 3:
        return "kept"
    suffix = "16" if bits == 16 else ""
    if photometric in (0, 1) and spp == 1 and bits in (8, 16):
        return "grey" + suffix
    if photometric == 2 and bits in (8, 16) and spp in (3, 4):
        return "colour" + suffix
    if photometric == 3 and bits in (4, 8):
        return "palette"
    return "kept"


def check_tags(case, index, kind, source, adjusted):
    if set(source) != set(adjusted):
        fail(case, f"page {index}: tags {sorted(source)} became {sorted(adjusted)}")
        return
    for tag, (type_, count, values) in source.items():
        out = adjusted[tag]
        if tag in REWRITTEN:
            if out[1] != count or out[0] not in ((3, 4) if type_ == 3 else (type_,)):
                fail(case, f"page {index}: tag {tag} {type_}x{count} became {out[0]}x{out[1]}")
        elif tag == 320 and kind == "palette":
            if out[:2] != (type_, count):
                fail(case, f"page {index}: colour map {type_}x{count} became {out[0]}x{out[1]}")
        elif out != (type_, count, values):
            fail(case, f"page {index}: tag {tag} not kept ({type_}x{count} -> {out[0]}x{out[1]})")


def frames(path):
    image = Image.open(path)
    for i in range(getattr(image, "n_frames", 1)):
        image.seek(i)
        yield i, image


def check_case(runner, case, source, b, c):
    args = runner.args
    out = os.path.join(args.work, f"{case}_{b}_{c}.out.tif")
    engine_out = out if args.route == "engine" else out + ".engine.tif"
    done = runner.run(source, engine_out, b, c)
    source_pages = read_pages(source)
    kinds = [page_kind(tags) for tags, _ in source_pages]
    label = f"{case} at {b}/{c}"
    if all(k == "kept" for k in kinds):
        if done.returncode != 3 or "no page the engine adjusts" not in done.stdout or os.path.exists(engine_out):
            fail(label, f"expected the refusal 'no page the engine adjusts', got exit "
                        f"{done.returncode}: {done.stdout.strip()}")
        if args.route != "engine":
            check_route_refusal(runner, label, source, out, b, c)
        return
    if done.returncode != 0:
        fail(label, f"exit {done.returncode}: {done.stdout.strip()} {done.stderr.strip()}")
        return
    if args.route != "engine":
        code, said = runner.route(source, out, b, c)
        if code != 0 or not os.path.exists(out):
            fail(label, f"{args.route}: exit {code}: {said}")
            return
        if open(out, "rb").read() != open(engine_out, "rb").read():
            fail(label, f"{args.route}: not the engine's bytes ({said})")
            return
    source_size, out_size = os.path.getsize(source), os.path.getsize(out)
    if out_size > 1.15 * source_size:
        fail(label, f"{out_size} bytes from a source of {source_size} (over 1.15x)")
    if open(source, "rb").read(2) != open(out, "rb").read(2):
        fail(label, "byte order not the source's")

    # Our own reader: tags and the raw strips of pages kept.
    out_pages = read_pages(out)
    if len(out_pages) != len(source_pages):
        fail(label, f"{len(source_pages)} pages became {len(out_pages)}")
        return
    for i, ((stags, schunks), (otags, ochunks)) in enumerate(zip(source_pages, out_pages)):
        check_tags(label, i, kinds[i], stags, otags)
        if kinds[i] in ("kept", "palette") and schunks != ochunks:
            fail(label, f"page {i} ({kinds[i]}): strips not kept byte for byte")
        if kinds[i] == "palette":
            expected = [int(v) for v in runner.level_table16(b, c)[stags[320][2]]]
            if otags[320][2] != expected:
                fail(label, f"page {i}: colour map not the 16-bit rule's")
            table = runner.colour_table(b, c)
            worst = max(abs((o >> 8) - int(table[s >> 8])) for o, s in zip(otags[320][2], stags[320][2]))
            if worst > 1:
                fail(label, f"page {i}: colour map high bytes {worst} levels from the 8-bit table")

    # libtiff decodes every page of the output without a complaint.
    info = subprocess.run([args.tiffinfo, "-D", out], capture_output=True, text=True)
    complaints = [line for line in (info.stdout + info.stderr).splitlines()
                  if re.search(r"error|warning", line, re.I)]
    if info.returncode != 0 or complaints:
        fail(label, f"tiffinfo -D: exit {info.returncode}, {complaints[:3]}")

    # libtiff's reading of the same tags.
    dumped_source = tiffdump_tags(args.tiffdump, source)
    dumped_out = tiffdump_tags(args.tiffdump, out)
    if len(dumped_source) != len(dumped_out):
        fail(label, f"tiffdump: {len(dumped_source)} directories became {len(dumped_out)}")
    for i, (s, o) in enumerate(zip(dumped_source, dumped_out)):
        check_tags(label + " (tiffdump)", i, kinds[i], s, o)

    # Pillow's pixels.
    # Pillow's Exif object is the image's and changes with seek: its content is taken at once.
    def frame(i, im):
        exif = im.getexif()
        return (i, im.mode, im.size, np.array(im),
                (dict(exif), dict(exif.get_ifd(0x8769)), dict(exif.get_ifd(0x8825))),
                im.info.get("icc_profile"))
    if any(k.endswith("16") for k in kinds):
        check_sixteen_bits(runner, label, source, out, kinds, b, c)
    try:
        source_frames = [frame(i, im) for i, im in frames(source)]
    except Exception:  # a kind Pillow does not read (16-bit min-is-white): libtiff's check only
        return
    out_frames = [frame(i, im) for i, im in frames(out)]
    if len(out_frames) != len(source_frames):
        fail(label, f"Pillow: {len(source_frames)} frames became {len(out_frames)}")
        return
    for (i, smode, ssize, spix, sexif, sicc), (_, omode, osize, opix, oexif, oicc) in zip(source_frames, out_frames):
        if (smode, ssize) != (omode, osize):
            fail(label, f"page {i}: {smode} {ssize} became {omode} {osize}")
            continue
        kind = kinds[i]
        if kind == "grey":
            expected = runner.tone_table(b, c, spix)[spix]
        elif kind == "colour":
            expected = spix.copy()
            expected[..., :3] = runner.colour_table(b, c)[spix[..., :3]]
        elif kind == "colour16":
            # Pillow reads 16-bit RGB as its high bytes: within one level of the 8-bit table's.
            worst = int(np.abs(opix[..., :3].astype(int) -
                               runner.colour_table(b, c)[spix[..., :3]].astype(int)).max())
            if worst > 1:
                fail(label, f"page {i}: 16-bit high bytes {worst} levels from the 8-bit table")
            expected = opix
        elif kind == "grey16":
            expected = opix  # the exact levels are checked through libtiff below
        else:
            expected = spix
        if not np.array_equal(opix, expected):
            wrong = int((opix != expected).sum())
            fail(label, f"page {i} ({kind}): {wrong} samples not the tables' output")
        mapped = REWRITTEN | ({320} if kind == "palette" else set())
        kept = {k: v for k, v in sexif[0].items() if k not in mapped}
        if sexif[1:] != oexif[1:] or kept != {k: v for k, v in oexif[0].items() if k not in mapped}:
            fail(label, f"page {i}: EXIF not read back as it was")
        if sicc != oicc:
            fail(label, f"page {i}: ICC profile not kept")


def check_route_refusal(runner, label, source, out, b, c):
    """A file the engine refuses: tamoscn-adjust says so (exit 1, no output); through the
    module the application receives it as the driver wrote it."""
    if os.path.exists(out):
        os.remove(out)
    code, said = runner.route(source, out, b, c)
    if runner.args.route == "adjust":
        if code != 1 or os.path.exists(out):
            fail(label, f"adjust: exit {code} ({said}), a refusal (exit 1) with no output expected")
        return
    same = os.path.exists(out) and open(out, "rb").read() == open(source, "rb").read()
    if code != 0 or not same:
        fail(label, f"scan: exit {code} ({said}), the file as written expected")


def plain_samples(tiffcp, path, work):
    """Every page's samples as libtiff decodes them (tiffcp -c none), strips joined: a numpy
    array per page, 16-bit pages as uint16."""
    plain = os.path.join(work, os.path.basename(path) + ".plain.tif")
    subprocess.run([tiffcp, "-c", "none", path, plain], check=True, capture_output=True)
    big = open(plain, "rb").read(2) == b"MM"
    pages = []
    for tags, chunks in read_pages(plain):
        data = b"".join(chunks)
        bits = tags[258][2][0]
        pages.append(np.frombuffer(data, dtype=(">u2" if big else "<u2") if bits == 16 else np.uint8))
    return pages


def check_sixteen_bits(runner, label, source, out, kinds, b, c):
    args = runner.args
    before = plain_samples(args.tiffcp, source, args.work)
    after = plain_samples(args.tiffcp, out, args.work)
    for i, kind in enumerate(kinds):
        if kind not in ("grey16", "colour16"):
            continue
        src, got = before[i].astype(np.int64), after[i].astype(np.int64)
        tags = read_pages(source)[i][0]
        spp = tags[277][2][0]
        if kind == "grey16":
            white = tags[262][2][0] == 0
            shown = 65535 - src if white else src
            table = runner.tone_table16(b, c, shown).astype(np.int64)
            expected = 65535 - table[shown] if white else table[shown]
        else:
            table = runner.level_table16(b, c).astype(np.int64)
            expected = src.copy().reshape(-1, spp)
            expected[:, :3] = table[expected[:, :3]]
            expected = expected.ravel()
            high = runner.colour_table(b, c).astype(np.int64)[src.reshape(-1, spp)[:, :3] >> 8]
            worst = int(np.abs((got.reshape(-1, spp)[:, :3] >> 8) - high).max())
            if worst > 1:
                fail(label, f"page {i}: 16-bit high bytes {worst} levels from the 8-bit table")
        if not np.array_equal(got, expected):
            fail(label, f"page {i} ({kind}): {int((got != expected).sum())} samples not the 16-bit rule's")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--adjust", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--tiffcp", required=True)
    parser.add_argument("--tiffdump", required=True)
    parser.add_argument("--tiffinfo", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--route", choices=("engine", "adjust", "scan"), default="engine")
    parser.add_argument("--tool", help="tamoscn-adjust or tamoscn-scan, for their routes")
    parser.add_argument("--module", help="the filter module, for the scan route")
    parser.add_argument("--config-folder", help="the scan route's configuration (host build)")
    parser.add_argument("--subset", action="store_true")
    args = parser.parse_args()
    if args.route != "engine" and not args.tool:
        parser.error(f"--route {args.route} needs --tool")
    if args.route == "scan" and not args.module:
        parser.error("--route scan needs --module")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    runner = Runner(args)
    files = make_files(args.work, args.tiffcp, np.random.default_rng(37))
    settings = SUBSET_SETTINGS if args.subset else SETTINGS
    cases = [(case, path) for case, path in sorted(files.items())
             if not args.subset or case in SUBSET_FILES]
    for case, path in cases:
        for b, c in settings:
            check_case(runner, case, path, b, c)
    if args.route == "scan" and runner.prefix and not args.config_folder:
        # Under Wine the configuration was written into the prefix's own folder.
        prefix = subprocess.run(runner.prefix + ["--prefix"], capture_output=True,
                                text=True).stdout.strip()
        written = os.path.join(prefix, "drive_c", "ProgramData", "Tamo", "TamoScn_NET",
                               "TAMOSCN_ConfigMain.ini")
        if prefix and os.path.exists(written):
            os.remove(written)
    exif = dict(Image.open(files["grey_none"]).getexif().get_ifd(0x8769))
    gps = dict(Image.open(files["grey_none"]).getexif().get_ifd(0x8825))
    if 36867 not in exif or 37500 not in exif or 1 not in gps:
        fail("grey_none", f"the generated EXIF or GPS lacks its fields: {exif} {gps}")
    print(f"route {args.route}: {len(cases)} files x {len(settings)} settings; "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
