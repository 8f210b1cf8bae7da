#!/usr/bin/python3
"""The PNG form on seeded scanned-page-like pages of every kind, read back independently.

  check_png_pages.py --adjust PROGRAM [--emulator WINE] --work DIR

Writes the pages (with Pillow where Pillow writes the kind, at its default level 6 with
adaptive filtering, as libpng does by default; 16-bit colour, interlaced and 2-bit pages with
the writer below, at the same level and filters), runs them all through PROGRAM
(tamoscn-png-adjust --batch, under the emulator in the cross build) at three settings, and
checks each output:

- Pillow reads it: format PNG, the source's size, mode and interlace;
- 8-bit samples exactly the engine's tables (dumped by PROGRAM) applied to the source's, alpha
  unchanged; palette pages: indices unchanged, every entry through the level table;
- 16-bit samples exactly the engine's 16-bit table, which is checked against the 16-bit rule
  computed here (docs/platforms.md); every page: every high byte within one level of the 8-bit
  table (colour: the level table; grey: the tone table from the high bytes' mean) on the
  source's high byte;
- the ancillary chunks in the source's order with their bytes, bKGD mapped, the unknown
  unsafe-to-copy chunk dropped, the safe-to-copy one kept;
- grey 2-bit refused (exit 1, no output: the page reaches the application as written);
- at most 1.15 x the source's size.

Samples are read by the decoder here (zlib and numpy, unfiltered and de-interlaced here), since
Pillow reduces 16-bit colour to 8 bits.

The pages also go through one of the product's routes (--route; the engine's program still gives
the tables and its own output, which the route's must equal byte for byte, and the route's output
is checked as above):

  engine   the test program alone (AdjustPngPage on the file)
  adjust   tamoscn-adjust (the form picked from the content); grey 2-bit refused, no output
  scan     tamoscn-scan with the module (the host's shared object, or the DLL under Wine): a PNG
           item through the filter, as a driver sends it; at 0/0 and for grey 2-bit the page
           reaches the application as the driver wrote it

--subset takes fewer pages and two settings (the routes under Wine, one process start a page).

  check_png_pages.py --adjust PROGRAM --work DIR [--route engine|adjust|scan] [--tool PROGRAM]
                     [--module FILE] [--config-folder DIR] [--emulator WINE] [--subset]
"""
import argparse
import os
import struct
import subprocess
import sys
import zlib

import numpy as np
from PIL import Image, PngImagePlugin

# The three settings of the checks, and 0/0, where a page comes out with its own samples: its size
# against the source's is then the encoder's alone.
SETTINGS = [(150, 300), (-200, 100), (0, -500), (0, 0)]
WIDTH, HEIGHT = 160, 120
SIZE_LIMIT = 1.15
SUBSET_SETTINGS = [(150, 300), (0, -500)]
SUBSET_PAGES = {"rgb_phys_text_gama", "grey", "palette", "grey16", "rgb16", "interlaced",
                "bkgd_unknown", "grey2"}
CLASS_ID = "A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6"
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
F = np.float32


# --- pages --------------------------------------------------------------------------------------

def scanned_levels(rng, shape, top):
    """A paper-white page with a soft gradient, sensor noise and dark lines of 'text'."""
    h, w = shape[:2]
    y, x = np.mgrid[0:h, 0:w]
    page = 0.82 * top + 0.08 * top * (x / w) - 0.05 * top * (y / h)
    page = page[..., None] if len(shape) == 3 else page
    page = page + rng.normal(0, top * 0.02, shape)
    for row in range(8, h - 4, 12):
        for start in range(6, w - 20, 30):
            length = int(rng.integers(8, 24))
            page[row:row + 3, start:start + length] = top * 0.12 + rng.normal(0, top * 0.01, (3, length) + shape[2:])
    return np.clip(page, 0, top).astype(np.uint16 if top > 255 else np.uint8)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def chunks_of(data):
    at, out = 8, []
    while at + 12 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        out.append((data[at + 4:at + 8], data[at + 8:at + 8 + length]))
        at += 12 + length
    return out


def with_chunks(data, extra):
    """`extra` chunks put just before the first IDAT."""
    at = data.index(b"IDAT") - 4
    return data[:at] + b"".join(chunk(k, v) for k, v in extra) + data[at:]


def filter_rows(rows, step):
    """libpng's default adaptive filtering: each row by the filter of smallest signed sum."""
    out = []
    prior = np.zeros_like(rows[0], dtype=np.int32) if len(rows) else None
    for row in rows:
        r = row.astype(np.int32)
        left = np.concatenate([np.zeros(step, np.int32), r[:-step]])
        upleft = np.concatenate([np.zeros(step, np.int32), prior[:-step]])
        p = left + prior - upleft
        pa, pb, pc = abs(p - left), abs(p - prior), abs(p - upleft)
        paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, prior, upleft))
        candidates = [r, r - left, r - prior, r - (left + prior) // 2, r - paeth]
        candidates = [c & 0xFF for c in candidates]
        sums = [int(np.where(c < 128, c, 256 - c).sum()) for c in candidates]
        best = sums.index(min(sums))
        out.append(bytes([best]) + candidates[best].astype(np.uint8).tobytes())
        prior = r
    return b"".join(out)


def pack(samples, depth):
    """Rows of samples (h, w*channels) as PNG bytes at `depth`."""
    if depth == 16:
        return [row.astype(">u2").tobytes() for row in samples]
    if depth == 8:
        return [row.astype(np.uint8).tobytes() for row in samples]
    return [np.packbits(np.unpackbits(row.astype(np.uint8)[:, None], axis=1)[:, 8 - depth:].ravel()).tobytes()
            for row in samples]


def write_png(samples, depth, colour, interlace=False):
    """The writer for the kinds Pillow does not write: zlib level 6, adaptive filters."""
    h, w = samples.shape[:2]
    flat = samples.reshape(h, w, -1)
    step = max(1, CHANNELS[colour] * depth // 8)
    data = b""
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        sub = flat[y0::dy, x0::dx]
        if sub.size == 0:
            continue
        rows = [np.frombuffer(r, np.uint8) for r in pack(sub.reshape(sub.shape[0], -1), depth)]
        data += filter_rows(rows, step)
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 1 if interlace else 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(data, 6)) + chunk(b"IEND", b"")


def pillow_png(image, **options):
    from io import BytesIO
    out = BytesIO()
    image.save(out, "PNG", **options)
    return out.getvalue()


def make_pages(seed):
    rng = np.random.default_rng(seed)
    shape = (HEIGHT, WIDTH)
    info = PngImagePlugin.PngInfo()
    info.add_text("Source", "tamoscn test scanner")
    rgb = scanned_levels(rng, shape + (3,), 255)
    grey = scanned_levels(rng, shape, 255)
    alpha = (rng.integers(0, 256, shape)).astype(np.uint8)
    pages = {}
    pages["rgb_phys_text_gama"] = with_chunks(pillow_png(Image.fromarray(rgb), dpi=(300, 300), pnginfo=info),
                                              [(b"gAMA", struct.pack(">I", 45455))])
    pages["grey"] = pillow_png(Image.fromarray(grey), dpi=(300, 300))
    pages["rgba"] = pillow_png(Image.fromarray(np.dstack([rgb, alpha]), "RGBA"))
    pages["grey_alpha"] = pillow_png(Image.fromarray(np.dstack([grey, alpha]), "LA"))
    palette_image = Image.fromarray(rgb).quantize(48)
    pages["palette"] = pillow_png(palette_image, transparency=3)
    grey16 = scanned_levels(rng, shape, 65535)
    pages["grey16"] = pillow_png(Image.fromarray(grey16.astype(np.uint16), "I;16"))
    pages["rgb16"] = write_png(scanned_levels(rng, shape + (3,), 65535), 16, 2)
    pages["interlaced"] = write_png(rgb, 8, 2, interlace=True)
    pages["bkgd_unknown"] = with_chunks(pillow_png(Image.fromarray(rgb)),
                                        [(b"bKGD", struct.pack(">HHH", 20, 200, 250)), (b"prvT", b"private"),
                                         (b"saFe", b"safe to copy")])
    # A drawn page of flat areas and thin lines, as a colour chart is: the fast zlib level loses a
    # quarter on such pages, and the adjusted levels compress worse than the source's.
    drawn = np.zeros(shape + (3,), np.uint8)
    for i, (y, x) in enumerate(rng.integers(0, (HEIGHT - 20, WIDTH - 30), (12, 2))):
        drawn[y:y + 20, x:x + 30] = rng.integers(0, 256, 3)
    drawn[::16, :] = 255
    pages["drawn"] = pillow_png(Image.fromarray(drawn))
    pages["grey1"] = pillow_png(Image.fromarray(grey > 128).convert("1"))
    pages["grey2"] = write_png((grey >> 6).astype(np.uint8), 2, 0)
    return pages


# --- the reader -----------------------------------------------------------------------------------

def unfilter_row(kind, row, prior, step):
    """One row's bytes with PNG's filter `kind` undone against the row above (`prior`)."""
    out = bytearray(row)
    n = len(out)
    if kind == 0:
        return out
    if kind == 2:
        up = np.frombuffer(row, np.uint8).astype(np.uint16) + np.frombuffer(prior, np.uint8)
        return bytearray((up & 0xFF).astype(np.uint8).tobytes())
    if kind == 1:
        for i in range(step, n):
            out[i] = (out[i] + out[i - step]) & 0xFF
    elif kind == 3:
        for i in range(min(step, n)):
            out[i] = (out[i] + (prior[i] >> 1)) & 0xFF
        for i in range(step, n):
            out[i] = (out[i] + ((out[i - step] + prior[i]) >> 1)) & 0xFF
    else:
        # Paeth; at the row's left edge a and c are 0, so the predictor is the byte above.
        for i in range(min(step, n)):
            out[i] = (out[i] + prior[i]) & 0xFF
        for i in range(step, n):
            a, b, c = out[i - step], prior[i], prior[i - step]
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - c - c)
            out[i] = (out[i] + (a if pa <= pb and pa <= pc else (b if pb <= pc else c))) & 0xFF
    return out


def read_png(data):
    """(header, palette, samples): samples (h, w, channels) of the file's depth."""
    chunks = chunks_of(data)
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    palette = next((v for k, v in chunks if k == b"PLTE"), None)
    raw = zlib.decompress(b"".join(v for k, v in chunks if k == b"IDAT"))
    channels = CHANNELS[colour]
    bits = channels * depth
    step = max(1, bits // 8)
    image = np.zeros((h, w, channels), np.uint16 if depth == 16 else np.uint8)
    at = 0
    for x0, y0, dx, dy in (ADAM7 if interlace else [(0, 0, 1, 1)]):
        pw, ph = len(range(x0, w, dx)), len(range(y0, h, dy))
        if pw == 0 or ph == 0:
            continue
        row_bytes = (pw * bits + 7) // 8
        prior = bytes(row_bytes)
        rows = []
        for _ in range(ph):
            kind = raw[at]
            row = raw[at + 1:at + 1 + row_bytes]
            if len(row) != row_bytes:
                raise ValueError(f"image data ends {row_bytes - len(row)} bytes into a row")
            at += 1 + row_bytes
            prior = unfilter_row(kind, row, prior, step)
            rows.append(np.frombuffer(bytes(prior), np.uint8))
        block = np.array(rows)
        if depth == 16:
            values = block.view(">u2").astype(np.uint16).reshape(ph, pw, channels)
        elif depth == 8:
            values = block.reshape(ph, pw, channels)
        else:
            values = np.unpackbits(block, axis=1).reshape(ph, -1, depth)
            values = (values * (1 << np.arange(depth - 1, -1, -1))).sum(axis=2)[:, :pw, None]
        image[y0::dy, x0::dx] = values
    return (w, h, depth, colour, interlace), palette, image


# --- the rule, computed here ----------------------------------------------------------------------

def colour_terms(b, c):
    def half(s):
        shifted = s + 1000
        return max(1, int(shifted / 2))
    ch, bh = half(c), half(b)
    pivot = min(F(1000 - bh) / F(1000), F(0.95))
    scale = min(F(ch) / F(1000), F(1))
    if scale <= F(0.5):
        gain = F(scale + scale)
    else:
        if scale == F(1):
            scale = F(0.9999)
        gain = F(F(0.5) / (F(1) - scale))
    offset = F(F(0.5) - F(pivot * gain))
    return gain, offset if offset != 0 else F(0.00001)


def level_table(b, c, top):
    gain, offset = colour_terms(b, c)
    v = np.arange(top + 1, dtype=np.float32)
    x = (v / F(top)) * gain + offset
    x = np.minimum(np.where(x > 0, x, F(0)), F(1))
    return np.trunc(x * F(top) + F(0.5)).astype(np.int64)


def tone_table(b, c, mean, top):
    gain = F(c) / F(1000) + F(1)
    i = np.arange(top + 1, dtype=np.float32)
    x = ((i - F(mean)) * gain) + F(mean)
    v = np.where(~(x > -1), 0, np.where(x >= top + 1, top, np.trunc(np.clip(x, -1, top + 1)))).astype(np.int64)
    v = np.clip(v, 0, top)
    q = (1000 + b) * v
    q = np.sign(q) * (np.abs(q) // 1000)
    return np.clip(q, 0, top)


def sixteen_tone_table(eight):
    """The grey 16-bit rule: 256 x eight[h] + min(d x l, 511), d the step to the next entry (1
    past the last), 65,535 where the entry is 255."""
    eight = eight.astype(np.int64)
    following = np.append(eight[1:], eight[-1] + 1)
    step = np.maximum(following - eight, 0)
    low = np.arange(256, dtype=np.int64)
    table = 256 * eight[:, None] + np.minimum(step[:, None] * low[None, :], 511)
    table[eight == 255, :] = 65535
    return np.minimum(table, 65535).reshape(-1)


def mean_of(samples):
    return F(float(samples.astype(np.uint64).sum()) / float(F(samples.size)))


def read_tables(path):
    tables = {}
    with open(path) as f:
        for line in f:
            name, *values = line.split()
            tables[name] = np.array([float(v) for v in values]) if name == "mean" else np.array(
                [int(v) for v in values], np.int64)
    return tables


# --- the checks -----------------------------------------------------------------------------------

def check_page(name, source, made, tables, setting, figures):
    problems = []
    b, c = setting
    with Image.open(made) as out_image, Image.open(source) as in_image:
        if out_image.format != "PNG" or out_image.size != in_image.size or out_image.mode != in_image.mode:
            problems.append(f"Pillow reads {out_image.format} {out_image.size} {out_image.mode}, "
                            f"source {in_image.format} {in_image.size} {in_image.mode}")
        if out_image.info.get("interlace") != in_image.info.get("interlace"):
            problems.append(f"interlace {out_image.info.get('interlace')} against {in_image.info.get('interlace')}")
        out_image.load()
    src_bytes, out_bytes = open(source, "rb").read(), open(made, "rb").read()
    (w, h, depth, colour, _), src_palette, src = read_png(src_bytes)
    header, out_palette, out = read_png(out_bytes)
    if header != read_png(src_bytes)[0]:
        problems.append(f"IHDR {header} against {(w, h, depth, colour)}")
    colours = CHANNELS[colour] - (1 if colour in (4, 6) else 0)
    levels = tables["levels"]
    if colour == 3:
        if not np.array_equal(out, src):
            problems.append("palette indices changed")
        expected = bytes(int(levels[v]) for v in src_palette)
        if out_palette != expected:
            problems.append("PLTE entries not through the level table")
        if not np.array_equal(levels, level_table(b, c, 255)):
            problems.append("the level table is not the rule's")
    elif depth == 1:
        if out_bytes != src_bytes:
            problems.append("a grey 1-bit page changed")
    elif depth == 8:
        if not np.array_equal(out[..., :colours], levels[src[..., :colours]]):
            bad = np.argwhere(out[..., :colours] != levels[src[..., :colours]])[0]
            problems.append(f"8-bit sample at {tuple(bad)} is {out[tuple(bad)]}, table gives "
                            f"{levels[src[tuple(bad)]]}")
        if colour in (0, 4):
            mean = mean_of(src[..., 0])
            if F(tables["mean"][0]) != mean or not np.array_equal(levels, tone_table(b, c, mean, 255)):
                problems.append(f"grey mean {tables['mean'][0]} or its table not the rule's (mean {mean})")
        elif not np.array_equal(levels, level_table(b, c, 255)):
            problems.append("the level table is not the rule's")
    else:
        sixteen = tables["sixteen"]
        if colour in (0, 4):
            mean = mean_of(src[..., 0] >> 8)
            rule8 = tone_table(b, c, mean, 255)
            rule16 = sixteen_tone_table(rule8)
            if F(tables["mean"][0]) != mean or not np.array_equal(levels, rule8):
                problems.append(f"grey mean {tables['mean'][0]} or its 8-bit table not the rule's (mean {mean})")
        else:
            rule16 = level_table(b, c, 65535)
            rule8 = level_table(b, c, 255)
        if not np.array_equal(sixteen, rule16):
            problems.append("the 16-bit table is not the 16-bit rule's")
        if not np.array_equal(out[..., :colours], sixteen[src[..., :colours]]):
            problems.append("16-bit samples not through the 16-bit table")
        distance = np.abs((out[..., :colours].astype(np.int64) >> 8) - rule8[src[..., :colours] >> 8]).max()
        figures.append(f"{name} {b}/{c}: high bytes at most {distance} from the 8-bit table")
        if distance > 1:
            problems.append(f"16-bit high bytes {distance} levels from the 8-bit table")
    if colour in (4, 6) and not np.array_equal(out[..., -1], src[..., -1]):
        problems.append("alpha changed")

    # Chunks: the source's ancillary chunks in order, bytes kept, bKGD mapped, unsafe unknown gone.
    known = {b"pHYs", b"gAMA", b"cHRM", b"sRGB", b"iCCP", b"sBIT", b"tEXt", b"zTXt", b"iTXt", b"tIME",
             b"sPLT", b"hIST", b"bKGD", b"tRNS"}
    expected = []
    for kind, data in chunks_of(src_bytes):
        if kind in (b"IHDR", b"PLTE", b"IDAT", b"IEND"):
            continue
        if kind not in known and not (kind[3] & 0x20):
            continue
        if kind in (b"bKGD", b"tRNS") and colour != 3 and depth > 1:
            values = np.array(struct.unpack(f">{len(data) // 2}H", data))
            table = tables["sixteen"] if depth == 16 else levels
            data = struct.pack(f">{len(values)}H", *[int(table[v]) for v in values])
        expected.append((kind, data))
    kept = [(k, v) for k, v in chunks_of(out_bytes) if k not in (b"IHDR", b"PLTE", b"IDAT", b"IEND")]
    if kept != expected:
        problems.append(f"ancillary chunks {[k for k, _ in kept]} against {[k for k, _ in expected]}"
                        " (or their bytes)")
    ratio = len(out_bytes) / len(src_bytes)
    figures.append(f"{name} {b}/{c}: {len(out_bytes)} bytes, {ratio:.3f} x the source's {len(src_bytes)}")
    if ratio > SIZE_LIMIT:
        problems.append(f"{len(out_bytes)} bytes, {ratio:.3f} x the source's {len(src_bytes)}")
    return problems


def run_route(args, source, made, b, c):
    """The route's run on one page: its exit status and what it said."""
    if args.route == "adjust":
        command = [args.tool, "--brightness", str(b), "--contrast", str(c), source, made]
    else:
        config = ["--config-folder", args.config_folder] if args.config_folder else []
        command = [args.tool, "--module", args.module] + config + [
            "--write-config", CLASS_ID, "--format", "png", "--brightness", str(b), "--contrast",
            str(c), source, made]
    done = subprocess.run(args.emulator + command, capture_output=True, text=True, errors="replace")
    return done.returncode, (done.stdout.strip() + " " + done.stderr.strip()).strip()


def check_route(args, name, source, engine_made, made, b, c, tables):
    """The route's output for one page: the engine's bytes, read back as they are checked; or the
    page as written (the filter at 0/0, grey 2-bit through the filter), or a refusal."""
    if os.path.exists(made):
        os.remove(made)
    code, said = run_route(args, source, made, b, c)
    written = open(source, "rb").read()
    as_written = args.route == "scan" and (name == "grey2" or (b, c) == (0, 0))
    if as_written:
        if code != 0 or not os.path.exists(made) or open(made, "rb").read() != written:
            return [f"{args.route}: exit {code}, the page as written expected ({said})"]
        return []
    if name == "grey2":
        return [] if code == 1 and not os.path.exists(made) else [
            f"{args.route}: exit {code}, a refusal with no output expected ({said})"]
    if code != 0 or not os.path.exists(made):
        return [f"{args.route}: exit {code} ({said})"]
    if open(made, "rb").read() != open(engine_made, "rb").read():
        return [f"{args.route}: not the engine's bytes"]
    return check_page(name, source, made, tables, (b, c), [])


def forget_prefix_configuration(args):
    """Under Wine the scan route wrote its configuration into the prefix's own folder."""
    if args.route != "scan" or not args.emulator or args.config_folder:
        return
    prefix = subprocess.run(args.emulator + ["--prefix"], capture_output=True, text=True).stdout.strip()
    for variant in ("TamoScn_NET", "TamoScn_USB"):
        written = os.path.join(prefix, "drive_c", "ProgramData", "Tamo", variant, "TAMOSCN_ConfigMain.ini")
        if prefix and os.path.exists(written):
            os.remove(written)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--adjust", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--work", required=True)
    parser.add_argument("--seed", type=int, default=36)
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
    emulator = [args.emulator] if args.emulator else []
    args.emulator = emulator
    os.makedirs(args.work, exist_ok=True)
    pages = make_pages(args.seed)
    if args.subset:
        pages = {name: data for name, data in pages.items() if name in SUBSET_PAGES}
    settings = SUBSET_SETTINGS + [(0, 0)] if args.subset else SETTINGS
    jobs = []
    for name, data in pages.items():
        source = os.path.join(args.work, f"{name}.png")
        with open(source, "wb") as f:
            f.write(data)
        for b, c in settings:
            stem = os.path.join(args.work, f"{name}_{b}_{c}")
            for stale in (stem + ".png", stem + ".tables"):
                if os.path.exists(stale):
                    os.remove(stale)
            jobs.append((name, source, stem + ".png", b, c, stem + ".tables"))
    listing = os.path.join(args.work, "jobs.txt")
    with open(listing, "w") as f:
        for _, source, made, b, c, tables in jobs:
            f.write(f"{source} {made} {b} {c} {tables}\n")
    run = subprocess.run(emulator + [args.adjust, "--batch", listing], capture_output=True, text=True)
    codes = run.stdout.split()
    if run.returncode != 0 or len(codes) != len(jobs):
        print(f"the batch ended with {run.returncode} after {len(codes)} of {len(jobs)} pages:\n{run.stderr}")
        return 1
    failures, figures = 0, []
    for (name, source, made, b, c, tables), code in zip(jobs, codes):
        case = f"{name} at {b}/{c}"
        if name == "grey2":
            problems = [] if code == "1" and not os.path.exists(made) else [f"exit {code}, expected a refusal"]
        elif code != "0":
            problems = [f"exit {code}"]
        else:
            problems = check_page(name, source, made, read_tables(tables), (b, c), figures)
        if not problems and args.route != "engine":
            route_made = made[:-len(".png")] + f".{args.route}.png"
            problems = check_route(args, name, source, made, route_made, b, c,
                                   read_tables(tables) if code == "0" else None)
        for problem in problems:
            print(f"FAIL {case}: {problem}")
        failures += bool(problems)
    forget_prefix_configuration(args)
    print("\n".join(figures))
    print(f"route {args.route}: {len(jobs) - failures} of {len(jobs)} page outputs as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
