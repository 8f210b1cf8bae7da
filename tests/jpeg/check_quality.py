#!/usr/bin/env python3
"""The JPEG page form against libjpeg-turbo's most careful re-encode.

Makes small scanned-page-like JPEGs (text, a halftoned photo, gradients, sensor noise; seeded,
nothing downloaded) in every form a scanner sends: 4:2:0, 4:2:2, 4:4:4, grey, q75 to q95,
restart markers with a comment, EXIF with an ICC profile (one of its segments 65,533 bytes),
odd sizes, progressive. Each goes through AdjustJpegPage (the test program --adjust names,
which prints the table it used) at several settings. For each:

  ideal      the source decoded by libjpeg-turbo (Pillow), mapped through the engine's table
  reference  the ideal re-encoded by Pillow: baseline, the source's quantisation tables and
             sampling, optimize=True (and the source's EXIF, ICC and comment, for a fair size)

The output, decoded the same way, must have a PSNR against the ideal (R, G and B together;
grey its one channel) no more than 0.5 dB below the reference's, be at most 1.05 x its size,
and keep the source's width, height, components (ids and sampling), quantisation tables,
restart interval and every APPn and COM segment byte for byte, in order. Files the engine
does not adjust (arithmetic coding, CMYK, cut short) are refused with no output.

The same pages and settings go through one of three routes (--route):

  engine     the test program alone (AdjustJpegPage on the file)
  adjust     tamoscn-adjust (the form picked from the content)
  scan       tamoscn-scan with the module (the host's shared object, or the DLL under Wine):
             a JPEG item through the filter, as a driver sends it; a broken page must reach
             the application as the driver wrote it

For the tools' routes the test program still gives the table (and its own output, which the
route's must equal byte for byte: the same pixels give the same bytes on every route).
--subset takes fewer pages and two settings (the route under Wine, where each run starts a
process of the emulator).

    check_quality.py --adjust PROGRAM --work DIR [--route engine|adjust|scan] [--tool PROGRAM]
                     [--module FILE] [--config-folder DIR] [--emulator CMD] [--subset]
                     [--summary FILE]
"""

import argparse
import io
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image, JpegImagePlugin

SETTINGS = [(150, 300), (-200, 100), (0, 500), (0, -500)]
SUBSET_SETTINGS = [(150, 300), (0, -500)]
# The pages of --subset: every sampling, grey, EXIF + ICC, progressive, restart markers.
SUBSET_PAGES = {"c420_q75", "c422_q85", "c444_q95", "grey_q85", "exif_icc_q80",
                "progressive_420", "restart_com_420"}
PSNR_MARGIN_DB = 0.5
SIZE_RATIO = 1.05


# --- pages -------------------------------------------------------------------------------

def scanned_page(width, height, seed):
    """An RGB page as a scanner sees one: paper, lines of text, a halftoned photo, a colour
    gradient strip, sensor noise."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    page = np.empty((height, width, 3))
    page[...] = (238, 236, 228)  # slightly warm paper
    # Text: rows of dark glyph-sized strokes in the top half.
    line = max(6, height // 12)
    for top in range(2, height // 2, line):
        left = 2
        while left < width - 4:
            w = int(rng.integers(2, 7))
            h = int(rng.integers(line // 2, line - 1))
            if rng.random() < 0.8:
                page[top:top + h, left:left + w] = rng.integers(10, 60, 3)
            left += w + int(rng.integers(1, 4))
    # A halftoned photo: a smooth picture through an ordered dot screen, bottom left.
    py0, px1 = height // 2, width * 2 // 3
    yy, xx = y[py0:, :px1], x[py0:, :px1]
    picture = 0.5 + 0.5 * np.sin(xx / 9.0) * np.cos(yy / 7.0)
    screen = (np.sin(xx * 1.4) * np.sin(yy * 1.4) + 1) / 2
    dots = (picture > screen).astype(np.float64)
    tint = np.stack([200 * dots + 30, 120 * dots + 40, 90 * dots + 60], -1)
    page[py0:, :px1] = tint
    # A gradient strip, bottom right.
    gx = x[py0:, px1:] / max(1, width)
    gy = y[py0:, px1:] / max(1, height)
    page[py0:, px1:] = np.stack([255 * gx, 255 * gy, 255 * (1 - gx)], -1)
    page += rng.normal(0, 3.0, page.shape)  # sensor noise
    return Image.fromarray(np.clip(page + 0.5, 0, 255).astype(np.uint8), "RGB")


def icc_profile(size, seed):
    """Bytes that stand as an ICC profile (decoders carry them, they do not read them)."""
    rng = np.random.default_rng(seed)
    return b"\0\0\0\0tamo" + rng.integers(0, 256, size - 8, dtype=np.uint8).tobytes()


def exif_block():
    exif = Image.Exif()
    exif[0x010F] = "Scanner"  # Make
    exif[0x0110] = "Flatbed 600"  # Model
    exif[0x0131] = "tests/jpeg"  # Software
    return exif.tobytes()


def pillow_jpeg(image, **options):
    out = io.BytesIO()
    image.save(out, "JPEG", **options)
    return out.getvalue()


def cjpeg(image, work, name, arguments):
    """A file made by libjpeg-turbo's own cjpeg (restart markers, arithmetic coding, RGB)."""
    if not shutil.which("cjpeg"):
        return None
    source = os.path.join(work, name + ".ppm")
    image.save(source)
    return subprocess.run(["cjpeg"] + arguments + [source], check=True,
                          stdout=subprocess.PIPE).stdout


def with_comment(data, text):
    """`data` with a COM segment after its first segment."""
    first = 4 + int.from_bytes(data[4:6], "big")
    payload = text.encode()
    return data[:first] + b"\xff\xfe" + (len(payload) + 2).to_bytes(2, "big") + payload + \
        data[first:]


def pages(work):
    """(name, file bytes) of each form of page to adjust."""
    made = [
        ("c420_q75", pillow_jpeg(scanned_page(203, 147, 1), quality=75, subsampling=2)),
        ("c422_q85", pillow_jpeg(scanned_page(160, 120, 2), quality=85, subsampling=1)),
        ("c444_q95", pillow_jpeg(scanned_page(97, 61, 3), quality=95, subsampling=0)),
        ("grey_q85", pillow_jpeg(scanned_page(211, 133, 4).convert("L"), quality=85)),
        ("grey_q95_odd", pillow_jpeg(scanned_page(37, 23, 5).convert("L"), quality=95)),
        ("c420_odd_q90", pillow_jpeg(scanned_page(33, 17, 6), quality=90, subsampling=2)),
        ("exif_icc_q80", pillow_jpeg(scanned_page(150, 101, 7), quality=80, subsampling=2,
                                     exif=exif_block(), icc_profile=icc_profile(70000, 7))),
        ("progressive_420", pillow_jpeg(scanned_page(171, 129, 8), quality=85, subsampling=2,
                                        progressive=True)),
        ("progressive_grey", pillow_jpeg(scanned_page(131, 77, 9).convert("L"), quality=80,
                                         progressive=True)),
    ]
    restart = cjpeg(scanned_page(181, 95, 10), work, "restart",
                    ["-quality", "85", "-sample", "2x2", "-restart", "1", "-optimize"])
    if restart is not None:
        made.append(("restart_com_420", with_comment(restart, "scanned at 600 dpi")))
    return made


def rgb_pages(work):
    """Files coded as RGB (an Adobe segment with transform 0, ids 'R', 'G', 'B'): written
    back as RGB. Pillow cannot make the reference for them; they are held to the PSNR a
    reference reaches at their quality on other pages."""
    rgb = cjpeg(scanned_page(99, 71, 14), work, "rgb", ["-quality", "90", "-rgb", "-optimize"])
    return [] if rgb is None else [("rgb_coded_q90", rgb)]


def refused_pages(work):
    """(name, file bytes) the engine must refuse, with no output."""
    base = pillow_jpeg(scanned_page(64, 48, 11), quality=85)
    made = [
        ("cut_short", base[:len(base) // 2]),
        ("cmyk", pillow_jpeg(scanned_page(40, 30, 12).convert("CMYK"), quality=85)),
    ]
    arithmetic = cjpeg(scanned_page(40, 30, 13), work, "arith", ["-arithmetic"])
    if arithmetic is not None:
        made.append(("arithmetic", arithmetic))
    return made


# --- what a file holds -------------------------------------------------------------------

def segments(data):
    """The file's segments before its first scan's data: (marker, bytes) in order, then the
    APPn and COM segments after it too."""
    out = []
    at = 2
    while at + 4 <= len(data):
        assert data[at] == 0xFF, "no marker at %d" % at
        marker = data[at + 1]
        if marker == 0xD9:
            break
        length = int.from_bytes(data[at + 2:at + 4], "big")
        out.append((marker, data[at:at + 2 + length]))
        at += 2 + length
        if marker == 0xDA:  # skip the entropy-coded data
            while not (data[at] == 0xFF and data[at + 1] not in (0x00, *range(0xD0, 0xD8))):
                at += 1
    return out


def structure(data):
    found = {"app_com": [], "restart": 0, "frame": None}
    for marker, segment in segments(data):
        if 0xE0 <= marker <= 0xEF or marker == 0xFE:
            found["app_com"].append(segment)
        elif marker == 0xDD:
            found["restart"] = found["restart"] or int.from_bytes(segment[4:6], "big")
        elif marker in (0xC0, 0xC1, 0xC2):
            count = segment[9]
            found["sof"] = marker
            found["frame"] = (segment[5:9], [segment[10 + 3 * i:13 + 3 * i]
                                             for i in range(count)])
    return found


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def decode(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    return image


# --- the check ---------------------------------------------------------------------------

CLASS_ID = "A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6"


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace")
    return done.returncode, done.stdout.strip() + " " + done.stderr.strip()


def run_route(args, source_path, out_path, brightness, contrast):
    """The route's run: its exit status and what it said."""
    if args.route == "adjust":
        return run(args.emulator + [args.tool, "--brightness", str(brightness), "--contrast",
                                    str(contrast), source_path, out_path])
    config = ["--config-folder", args.config_folder] if args.config_folder else []
    return run(args.emulator + [args.tool, "--module", args.module] + config +
               ["--write-config", CLASS_ID, "--format", "jpeg", "--brightness", str(brightness),
                "--contrast", str(contrast), source_path, out_path])


def run_adjust(args, source_path, out_path, brightness, contrast):
    """The table the page goes through (the test program), then the route's output in
    out_path; for the tools' routes also whether it equals the test program's."""
    engine_path = out_path if args.route == "engine" else out_path + ".engine.jpg"
    command = args.emulator + [args.adjust, source_path, engine_path, str(brightness),
                               str(contrast)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    table = None
    for line in done.stdout.splitlines():
        if line.startswith("table:"):
            table = np.array([int(v) for v in line.split()[1:]], dtype=np.uint8)
    said = done.stdout.strip() + done.stderr.strip()
    if args.route == "engine" or done.returncode != 0:
        return done.returncode, table, said
    code, said = run_route(args, source_path, out_path, brightness, contrast)
    if code == 0 and os.path.exists(out_path):
        with open(out_path, "rb") as ours, open(engine_path, "rb") as engine:
            if ours.read() != engine.read():
                return 4, table, "%s: not the engine's bytes (%s)" % (args.route, said)
    return code, table, said


def check_page(args, name, data, rows, failures, least_psnr=None):
    settings = SUBSET_SETTINGS if args.subset else SETTINGS
    source_path = os.path.join(args.work, name + ".jpg")
    with open(source_path, "wb") as f:
        f.write(data)
    source = decode(data)
    pixels = np.asarray(source)
    sampling = JpegImagePlugin.get_sampling(source)
    source_structure = structure(data)
    for brightness, contrast in settings:
        case = "%s at %d/%d" % (name, brightness, contrast)
        out_path = os.path.join(args.work, "%s_%d_%d.out.jpg" % (name, brightness, contrast))
        code, table, said = run_adjust(args, source_path, out_path, brightness, contrast)
        if code != 0 or table is None or len(table) != 256:
            failures.append("%s: not adjusted (exit %d): %s" % (case, code, said))
            continue
        with open(out_path, "rb") as f:
            ours = f.read()
        ideal = table[pixels]
        options = {"qtables": source.quantization, "optimize": True}
        if source.mode == "RGB":
            options["subsampling"] = sampling
        for key in ("exif", "icc_profile", "comment"):
            if source.info.get(key):
                options[key] = source.info[key]
        ours_image = decode(ours)
        ours_psnr = psnr(np.asarray(ours_image), ideal)
        if least_psnr is not None:
            if ours_psnr < least_psnr:
                failures.append("%s: PSNR %.2f dB, below %.1f" % (case, ours_psnr, least_psnr))
        else:
            reference = pillow_jpeg(Image.fromarray(ideal, source.mode), **options)
            reference_psnr = psnr(np.asarray(decode(reference)), ideal)
            ratio = len(ours) / len(reference)
            rows.append((case, ours_psnr, reference_psnr, len(ours), len(reference), ratio))
            if ours_psnr < reference_psnr - PSNR_MARGIN_DB:
                failures.append("%s: PSNR %.2f dB against the reference's %.2f dB" %
                                (case, ours_psnr, reference_psnr))
            if ratio > SIZE_RATIO:
                failures.append("%s: %d bytes, %.3f x the reference's %d" %
                                (case, len(ours), ratio, len(reference)))
        kept = structure(ours)
        if kept["frame"] != source_structure["frame"]:
            failures.append("%s: frame %r, the source's %r" %
                            (case, kept["frame"], source_structure["frame"]))
        if kept.get("sof") not in (0xC0, 0xC1):
            failures.append("%s: written with frame marker 0x%02X, not baseline" %
                            (case, kept.get("sof", 0)))
        if ours_image.quantization != source.quantization:
            failures.append("%s: quantisation tables not the source's" % case)
        if JpegImagePlugin.get_sampling(ours_image) != sampling:
            failures.append("%s: sampling %d, the source's %d" %
                            (case, JpegImagePlugin.get_sampling(ours_image), sampling))
        if kept["restart"] != source_structure["restart"]:
            failures.append("%s: restart interval %d, the source's %d" %
                            (case, kept["restart"], source_structure["restart"]))
        if kept["app_com"] != source_structure["app_com"]:
            failures.append("%s: APPn and COM segments not the source's, byte for byte" % case)


def check_refused(args, name, data, failures):
    source_path = os.path.join(args.work, name + ".jpg")
    out_path = os.path.join(args.work, name + ".out.jpg")
    with open(source_path, "wb") as f:
        f.write(data)
    if os.path.exists(out_path):
        os.remove(out_path)
    if args.route == "scan":
        # Through the filter: the application gets the page as the driver wrote it.
        code, said = run_route(args, source_path, out_path, 150, 300)
        same = False
        if os.path.exists(out_path):
            with open(out_path, "rb") as f:
                same = f.read() == data
        if code != 0 or not same:
            failures.append("%s: exit %d (%s), the page as written expected" % (name, code, said))
        return
    if args.route == "adjust":
        code, said = run_route(args, source_path, out_path, 150, 300)
    else:
        code, _, said = run_adjust(args, source_path, out_path, 150, 300)
    if code != 1 or os.path.exists(out_path):
        failures.append("%s: exit %d (%s), a refusal (exit 1) with no output expected" %
                        (name, code, said))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--adjust", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--route", choices=("engine", "adjust", "scan"), default="engine")
    parser.add_argument("--tool", help="tamoscn-adjust or tamoscn-scan, for their routes")
    parser.add_argument("--module", help="the filter module, for the scan route")
    parser.add_argument("--config-folder", help="the scan route's configuration (host build)")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--subset", action="store_true")
    parser.add_argument("--summary")
    args = parser.parse_args()
    args.emulator = [part for part in args.emulator.split(";") if part]
    if args.route != "engine" and not args.tool:
        parser.error("--route %s needs --tool" % args.route)
    if args.route == "scan" and not args.module:
        parser.error("--route scan needs --module")
    os.makedirs(args.work, exist_ok=True)

    rows, failures = [], []
    for name, data in pages(args.work):
        if not args.subset or name in SUBSET_PAGES:
            check_page(args, name, data, rows, failures)
    for name, data in rgb_pages(args.work):
        check_page(args, name, data, rows, failures, least_psnr=30.0)
    for name, data in refused_pages(args.work):
        check_refused(args, name, data, failures)
    if args.route == "scan" and args.emulator and not args.config_folder:
        # Under Wine the configuration was written into the prefix's own folder.
        prefix = subprocess.run(args.emulator + ["--prefix"], stdout=subprocess.PIPE,
                                text=True).stdout.strip()
        written = os.path.join(prefix, "drive_c", "ProgramData", "Tamo", "TamoScn_NET",
                               "TAMOSCN_ConfigMain.ini")
        if prefix and os.path.exists(written):
            os.remove(written)

    lines = ["route: %s" % args.route]
    lines += ["%-34s %9s %9s %8s %8s %6s" % ("page at brightness/contrast", "PSNR dB",
                                            "ref dB", "bytes", "ref", "ratio")]
    for case, ours, ref, size, ref_size, ratio in rows:
        lines.append("%-34s %9.2f %9.2f %8d %8d %6.3f" % (case, ours, ref, size, ref_size, ratio))
    worst = min((ours - ref for _, ours, ref, _, _, _ in rows), default=0.0)
    largest = max((ratio for *_, ratio in rows), default=0.0)
    lines.append("%d cases; PSNR at worst %+.2f dB against the reference; size at most %.3f x" %
                 (len(rows), worst, largest))
    print("\n".join(lines))
    if args.summary:
        with open(args.summary, "w") as f:
            f.write("\n".join(lines) + "\n")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
