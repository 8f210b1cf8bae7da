#!/usr/bin/env python3
"""Runs every kind of the variant table through tamoscn-adjust and has a reader the project
did not write (Pillow, Debian package python3-pil) check each result.

  check_outputs.py --generator PROGRAM --adjust PROGRAM [--emulator WINE] --work DIR
                   [--summary FILE]

The generator (tamoscn-variant-files, run through the emulator too) writes the table's files
into WORK/in (NAME.bmp, NAME.shown, table.txt); outputs go to WORK/out. For each kind:
- refused: exit 1, the expected HRESULT in the message, no output file;
- adjusted or rewritten: exit 0, headers that describe the file (40-byte info header, one
  plane, an uncompressed encoding, bfSize the file's size, the rows inside the file), and
  Pillow's decoding of the output within 2 levels (plus the quantisation of 16-bit sources) of
  the expected image, worked out here from what the source shows and the documented rules:
  8-bit grey images through the tone table from the mean grey level, colour images through
  the gain-and-pivot colour rule, 1-bit images unchanged; and the output as the DIB a
  MEMORYBMP item receives (the file less its file header) read by Pillow's DIB reader as the
  same image.
Where Pillow reads the source itself, its decoding must equal what the table says the source
shows, so the table's own files are checked too. Kinds that await another branch's fix are
reported and not counted; under Wine, so are kinds Wine's decoder faults on while the engine
does not yet refuse them before decoding.
Exit 0 when every counted kind passes, 1 otherwise, 2 for bad usage or a missing Pillow.
"""
import argparse
import io
import os
import struct
import subprocess
import sys

try:
    from PIL import BmpImagePlugin, Image
except ImportError:
    sys.stderr.write("check_outputs.py: Pillow is missing (Debian package python3-pil; "
                     "scripts/bootstrap installs it) for %s\n" % sys.executable)
    sys.exit(2)

BRIGHTNESS = 150
CONTRAST = 300


def colour_level(value, brightness, contrast):
    """The colour rule: contrast sets a gain about a pivot, brightness moves the pivot."""
    def half(setting):
        return max(1, int((setting + 1000) / 2))  # integer halving toward zero
    ch, bh = half(contrast), half(brightness)
    pivot = min(0.95, (1000 - bh) / 1000.0)
    scale = min(1.0, ch / 1000.0)
    if scale <= 0.5:
        gain = 2 * scale
    else:
        if scale == 1.0:
            scale = 0.9999
        gain = 0.5 / (1.0 - scale)
    out = 0.5 + gain * (value / 255.0 - pivot)
    return round(255 * min(1.0, max(0.0, out)))


def grey_table(levels, brightness, contrast):
    """The tone rule: a gain of 1 + contrast/1000 about the mean grey level, clamped and
    truncated, then scaled by (1000 + brightness)/1000 and truncated."""
    mean = sum(levels) / len(levels)
    gain = 1 + contrast / 1000.0
    table = []
    for i in range(256):
        v = min(255, max(0, int((i - mean) * gain + mean)))
        q = int((1000 + brightness) * v / 1000)
        table.append(min(255, max(0, q)))
    return table


def expected_image(route, shown):
    if route == "one-bit":
        return shown
    if route == "grey":
        table = grey_table([p[2] for p in shown], BRIGHTNESS, CONTRAST)
        return [(table[p[2]],) * 3 for p in shown]
    return [tuple(colour_level(c, BRIGHTNESS, CONTRAST) for c in p) for p in shown]


def header_problems(data):
    """What in the headers does not describe the file, as readable text."""
    if len(data) < 54 or data[:2] != b"BM":
        return ["no bitmap file (%d bytes)" % len(data)]
    size, off = struct.unpack_from("<I", data, 2)[0], struct.unpack_from("<I", data, 10)[0]
    (info, width, height, planes, bits, compression, _, _, _, colours,
     _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    problems = []
    if info != 40:
        problems.append("biSize %d over a 40-byte info header" % info)
    if planes != 1:
        problems.append("biPlanes %d" % planes)
    if size != len(data):
        problems.append("bfSize %d for %d bytes" % (size, len(data)))
    if compression not in (0, 3):
        problems.append("biCompression %d over uncompressed rows" % compression)
    tables = (12 if compression == 3 else 0) + 4 * colours
    if off < 54 + tables:
        problems.append("bfOffBits %d inside the masks and %d palette entries" % (off, colours))
    stride = (width * bits + 31) // 32 * 4
    if off + stride * abs(height) > len(data):
        problems.append("%d rows of %d bytes past the end" % (abs(height), stride))
    return problems


def compare(expected, actual, width, tolerance):
    wrong = []
    worst = 0
    for i, (e, a) in enumerate(zip(expected, actual)):
        d = max(abs(x - y) for x, y in zip(e, a))
        if d > tolerance:
            worst = max(worst, d)
            wrong.append("(%d, %d) reads %02X%02X%02X for %02X%02X%02X" %
                         ((i % width, i // width) + tuple(a) + tuple(e)))
    if len(actual) != len(expected):
        return ["%d pixels for %d" % (len(actual), len(expected))]
    if wrong:
        return ["%d of %d pixels off by more than %d (worst %d): %s" %
                (len(wrong), len(expected), tolerance, worst, "; ".join(wrong[:4]))]
    return []


def pixels_of(path):
    with Image.open(path) as image:
        image.load()
        return image.size, list(image.convert("RGB").getdata())


def dib_pixels_of(data):
    """Pillow's reading of the DIB a MEMORYBMP item receives for this output: the file without
    its 14-byte file header (the engine's tests hold the DIB form to those bytes), its pixels
    found from the info header alone."""
    with BmpImagePlugin.DibImageFile(io.BytesIO(data[14:])) as image:
        image.load()
        return image.size, list(image.convert("RGB").getdata())


def check_kind(row, args, emulator):
    name, verdict, refusal, route = row[0], row[1], row[2], row[3]
    width, height, channel_bits = int(row[4]), int(row[5]), int(row[6])
    source = os.path.join(args.files, name + ".bmp")
    output = os.path.join(args.work, name + ".bmp")
    with open(os.path.join(args.files, name + ".shown"), "rb") as f:
        raw = f.read()
    shown = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
    problems = []
    notes = []

    # The source as Pillow shows it must be what the table says (where Pillow reads it).
    try:
        size, source_pixels = pixels_of(source)
        if size != (width, height):
            problems.append("Pillow reads the source as %dx%d" % size)
        else:
            # Readers widen 5- and 6-bit channels to 8 bits by shifts or by scaling, a level
            # apart at most.
            exact = 0 if channel_bits >= 8 else 1
            problems += ["source: " + p for p in compare(shown, source_pixels, width, exact)]
    except Exception as error:  # Pillow refuses some kinds (52/56-byte headers, 2 bits)
        notes.append("Pillow does not read the source (%s)" % str(error).strip())

    if os.path.exists(output):
        os.remove(output)
    run = subprocess.run(emulator + [args.adjust, "--brightness", str(BRIGHTNESS),
                                     "--contrast", str(CONTRAST), source, output],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    message = run.stderr.decode(errors="replace").strip()
    if verdict == "refused":
        if run.returncode != 1:
            problems.append("exit %d for a source that must be refused with %s ('%s')" %
                            (run.returncode, refusal, message))
        elif refusal.lower() not in message.lower():
            problems.append("refused, but the message does not name %s ('%s')" %
                            (refusal, message))
        if os.path.exists(output):
            problems.append("refused, but an output file was left")
        return problems, notes + ["refused: " + message]

    if run.returncode != 0:
        return problems + ["exit %d ('%s')" % (run.returncode, message)], notes
    with open(output, "rb") as f:
        data = f.read()
    problems += header_problems(data)
    try:
        size, pixels = pixels_of(output)
    except Exception as error:
        return problems + ["Pillow refuses the output (%s)" % str(error).strip()], notes
    if size != (width, height):
        return problems + ["Pillow reads the output as %dx%d" % size], notes
    tolerance = 2 + (0 if channel_bits >= 8 else -(-255 // ((1 << channel_bits) - 1)))
    problems += compare(expected_image(route, shown), pixels, width, tolerance)
    try:
        dib_size, dib_pixels = dib_pixels_of(data)
        if (dib_size, dib_pixels) != (size, pixels):
            problems.append("Pillow reads the output's DIB as another image")
    except Exception as error:
        problems.append("Pillow refuses the output's DIB (%s)" % str(error).strip())
    return problems, notes + ["%s, read back by Pillow within %d levels" % (verdict, tolerance)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--generator", required=True)
    parser.add_argument("--adjust", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--work", required=True)
    parser.add_argument("--summary")
    args = parser.parse_args()
    emulator = [args.emulator] if args.emulator else []
    args.files = os.path.join(args.work, "in")
    args.work = os.path.join(args.work, "out")
    for folder in (args.files, args.work):
        os.makedirs(folder, exist_ok=True)
    made = subprocess.run(emulator + [args.generator, args.files])
    if made.returncode != 0:
        sys.stderr.write("check_outputs.py: the table's files could not be written\n")
        return 1

    with open(os.path.join(args.files, "table.txt")) as f:
        rows = [line.split() for line in f if line.strip()]
    counts = {"adjusted": 0, "rewritten": 0, "refused": 0}
    failures, waiting, skipped = 0, 0, 0
    for row in rows:
        name, verdict, faults_under_wine, awaits = row[0], row[1], row[7], row[8]
        if faults_under_wine == "1" and emulator and awaits != "-":
            print("skip %-28s Wine's decoder faults on this file (until %s)" %
                  (name, awaits.replace("_", " ")))
            skipped += 1
            continue
        problems, notes = check_kind(row, args, emulator)
        if awaits != "-":
            print("wait %-28s awaits %s: %s" % (name, awaits.replace("_", " "),
                                                "; ".join(problems) or "passes already"))
            waiting += 1
            continue
        if problems:
            failures += 1
            print("FAIL %-28s (%s) %s" % (name, verdict, "; ".join(problems)))
        else:
            counts[verdict] += 1
            print("ok   %-28s %s" % (name, "; ".join(notes)))
    line = ("%d kinds: %d adjusted, %d rewritten, %d refused, %d wrong, %d awaiting, "
            "%d skipped" % (len(rows), counts["adjusted"], counts["rewritten"], counts["refused"],
                            failures, waiting, skipped))
    print("variants through tamoscn-adjust, read back by Pillow: " + line)
    if args.summary:
        with open(args.summary, "w") as f:
            f.write(line + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
