#!/usr/bin/python3
"""What the tools do with the output path they are given, and with settings outside their range.

    tool_outputs_test.py --adjust EXE --scan EXE --chart EXE --work DIR [--emulator RUNNER]
                         [--run-sh PATH]

Every path that is no file (a character device made in the test's own folder, links to an open
file descriptor, an empty and a non-empty folder, a FIFO, a name in a missing folder) is refused
by every tool with exit 1 and a message naming the path, and is left exactly as it was: the
same inode, type and link target, nothing written beside it. A link to a regular file gets its
target replaced, the link staying a link. Stopped by SIGTERM in the middle of a page, a tool
leaves no temporary file (host only: Wine ends a process on SIGTERM without running its console
handler). Brightness and contrast outside -1000..1000 are bad usage (exit 2) in every tool and
in run.sh.
"""
import argparse
import os
import re
import signal
import stat
import struct
import subprocess
import sys
import time

ID = "A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6"


def bitmap(width, height):
    """An uncompressed 24-bit bottom-up bitmap file with a gradient."""
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(((x * 5) & 0xFF, (y * 3) & 0xFF, ((x + y) * 7) & 0xFF))
        rows += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 3780, 3780, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    return head + info + bytes(rows)


class Run:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.emulator = args.emulator.split(";") if args.emulator else []
        self.failures = []
        self.checked = 0

    def check(self, ok, case, detail):
        self.checked += 1
        if ok:
            print("ok:   " + case)
        else:
            self.failures.append(case)
            print("FAIL: %s\n      %s" % (case, detail.replace("\n", "\n      ")))

    def tool(self, name, *arguments, timeout=120):
        """Runs a tool in the work folder: its exit status and what it printed."""
        command = self.emulator + [getattr(self.args, name)] + list(arguments)
        try:
            done = subprocess.run(command, cwd=self.work, capture_output=True, timeout=timeout,
                                  stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return None, "did not end within %d s (waiting on the output?)" % timeout
        text = (done.stdout + done.stderr).decode("utf-8", "replace").replace("\r", "")
        return done.returncode, text

    def lines(self, name, output):
        """The tool's arguments that write `output` (the input page is page.bmp)."""
        if name == "adjust":
            return ["--brightness", "100", "page.bmp", output]
        if name == "chart":
            return ["grey", output, "--size", "16x8"]
        return ["--brightness", "100", "page.bmp", output]


def identity(path):
    """What a path is, without following it: inode, type, link target, what a folder holds."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return ("missing",)
    kind = stat.S_IFMT(info.st_mode)
    link = os.readlink(path) if stat.S_ISLNK(info.st_mode) else None
    listing = tuple(sorted(os.listdir(path))) if stat.S_ISDIR(info.st_mode) else None
    size = info.st_size if stat.S_ISREG(info.st_mode) else None
    return (info.st_ino, kind, link, listing, size, info.st_rdev)


def leftovers(work):
    found = []
    for folder, _, names in os.walk(work):
        found += [os.path.join(folder, n) for n in names if ".tmp" in n]
    return found


def refusals(run):
    """Every tool refuses every path that is no file, and leaves it as it was."""
    work = run.work
    cases = []
    if os.geteuid() == 0:
        os.mknod(os.path.join(work, "device"), 0o644 | stat.S_IFCHR, os.makedev(1, 7))
        cases.append(("a character device", "device", "character device"))
    else:
        print("skip: a character device: mknod needs root (CI runs as root)")
    os.symlink("/proc/self/fd/1", os.path.join(work, "fd-link"))
    os.symlink("/dev/stdout", os.path.join(work, "stdout-link"))
    os.mkdir(os.path.join(work, "empty-folder"))
    os.mkdir(os.path.join(work, "full-folder"))
    with open(os.path.join(work, "full-folder", "kept.bmp"), "wb") as f:
        f.write(b"kept")
    os.mkfifo(os.path.join(work, "fifo"))
    windows = bool(run.emulator)
    cases += [
        # Under Wine a link is followed by the emulator: what it leads to is refused.
        ("a link to a file descriptor", "fd-link",
         "character device|FIFO|not a file" if windows else "an open file descriptor"),
        ("a link to /dev/stdout", "stdout-link",
         "character device|FIFO|not a file" if windows else "an open file descriptor"),
        ("an empty folder", "empty-folder", "is a folder"),
        ("a folder with a file in it", "full-folder", "is a folder"),
        ("a FIFO", "fifo", "FIFO"),
        ("a name in a missing folder", os.path.join("no-folder", "out.bmp"), "does not exist"),
    ]
    for what, path, said in cases:
        for name in ("adjust", "scan", "chart"):
            case = "%s refuses %s (%s)" % (name, what, path)
            full = os.path.join(work, path)
            before = identity(full if what != "a name in a missing folder" else
                              os.path.dirname(full))
            rc, text = run.tool(name, *run.lines(name, path), timeout=60)
            after = identity(full if what != "a name in a missing folder" else
                             os.path.dirname(full))
            problems = []
            if rc != 1:
                problems.append("exit %s, not 1" % rc)
            if path not in text:
                problems.append("the message does not name %s" % path)
            if not re.search(said, text):
                problems.append("the message does not say '%s'" % said)
            if ".tmp" in text:
                problems.append("the message names a temporary file")
            if before != after:
                problems.append("changed: %s -> %s" % (before, after))
            left = leftovers(work)
            if left:
                problems.append("left behind: %s" % left)
            run.check(not problems, case, "; ".join(problems) + "\n" + text.strip())


def link_to_file(run, name):
    """A link to a regular file: the file is replaced, the link stays a link to it."""
    work = run.work
    real = os.path.join(work, "real-%s.bmp" % name)
    link = os.path.join(work, "link-%s.bmp" % name)
    with open(real, "wb") as f:
        f.write(b"old content")
    os.symlink(os.path.basename(real), link)
    rc, text = run.tool(name, *run.lines(name, os.path.basename(link)))
    problems = []
    if rc != 0:
        problems.append("exit %s" % rc)
    if not os.path.islink(link) or os.readlink(link) != os.path.basename(real):
        problems.append("the link is no longer the same link")
    with open(real, "rb") as f:
        head = f.read(2)
    if head != b"BM":
        problems.append("the target was not replaced by the image")
    if leftovers(work):
        problems.append("left behind: %s" % leftovers(work))
    run.check(not problems, "%s replaces the target of a link to a file" % name,
              "; ".join(problems) + "\n" + text.strip())


def stopped_mid_page(run, name, extra):
    """SIGTERM while the output's temporary file is being written: no temporary file stays."""
    work = run.work
    output = os.path.join(work, "stopped-%s.bmp" % name)
    command = [getattr(run.args, name)] + extra + ["big.bmp", output]
    caught = None
    for attempt in range(5):
        process = subprocess.Popen(command, cwd=work, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while process.poll() is None and time.time() < deadline:
            pending = [p for p in leftovers(work) if os.path.basename(p).startswith(
                "stopped-%s.bmp.tmp" % name)]
            sizes = [os.path.getsize(p) for p in pending if os.path.exists(p)]
            if pending and (name == "scan" or any(0 < s for s in sizes)):
                process.send_signal(signal.SIGSTOP)
                caught = sizes
                process.send_signal(signal.SIGTERM)
                process.send_signal(signal.SIGCONT)
                break
        rc = process.wait(timeout=60)
        if caught is not None:
            break
        if os.path.exists(output):
            os.remove(output)
    problems = []
    if caught is None:
        problems.append("the tool was never caught writing (it always ended first)")
    elif rc != -signal.SIGTERM:
        problems.append("ended with %s, not by SIGTERM" % rc)
    if leftovers(work):
        problems.append("left behind: %s" % leftovers(work))
    if os.path.exists(output):
        problems.append("an output appeared")
    run.check(not problems, "%s stopped by SIGTERM mid-page (temporary file at %s bytes)"
              % (name, caught), "; ".join(problems))


def out_of_range(run):
    for option, value in (("--brightness", "1001"), ("--brightness", "-1001"),
                          ("--contrast", "5000"), ("--contrast", "2147483647")):
        for name in ("adjust", "scan"):
            rc, text = run.tool(name, option, value, "page.bmp", "range.bmp")
            said = "%s runs from -1000 to 1000, not %s" % (option, value)
            run.check(rc == 2 and said in text and not os.path.exists(
                os.path.join(run.work, "range.bmp")),
                      "%s %s %s is bad usage" % (name, option, value),
                      "exit %s\n%s" % (rc, text.strip()))
        if run.args.run_sh:
            done = subprocess.run([run.args.run_sh, option, value, "--no-windows"],
                                  capture_output=True, timeout=60)
            text = (done.stdout + done.stderr).decode()
            run.check(done.returncode == 2 and said in text,
                      "run.sh %s %s is bad usage" % (option, value),
                      "exit %s\n%s" % (done.returncode, text.strip()))


def main():
    parser = argparse.ArgumentParser()
    for name in ("adjust", "scan", "chart", "work"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--run-sh", default="")
    args = parser.parse_args()
    for name in ("adjust", "scan", "chart", "run_sh"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    run = Run(args)
    subprocess.run(["rm", "-rf", run.work], check=True)
    os.makedirs(run.work)
    with open(os.path.join(run.work, "page.bmp"), "wb") as f:
        f.write(bitmap(8, 4))

    refusals(run)
    out_of_range(run)
    link_to_file(run, "adjust")
    link_to_file(run, "chart")
    if not run.emulator:
        # The scan tool's module reads its configuration from a folder of the test's own.
        config = ["--config-folder", os.path.join(run.work, "appdata")]
        rc, text = run.tool("scan", "--write-config", ID, *config, "page.bmp", "first.bmp")
        run.check(rc == 0, "scan writes its configuration", text)
        real = os.path.join(run.work, "real-scan.bmp")
        with open(real, "wb") as f:
            f.write(b"old")
        os.symlink("real-scan.bmp", os.path.join(run.work, "link-scan.bmp"))
        rc, text = run.tool("scan", *config, "--brightness", "100", "page.bmp", "link-scan.bmp")
        with open(real, "rb") as f:
            replaced = f.read(2) == b"BM"
        run.check(rc == 0 and replaced and os.path.islink(os.path.join(run.work, "link-scan.bmp")),
                  "scan replaces the target of a link to a file", text)
        with open(os.path.join(run.work, "big.bmp"), "wb") as f:
            f.write(bitmap(2400, 1600))  # 11.5 MB
        stopped_mid_page(run, "adjust", ["--brightness", "100"])
        stopped_mid_page(run, "scan", config + ["--brightness", "100", "--chunk-size", "4096"])
    else:
        print("skip: SIGTERM mid-page: Wine ends a process on SIGTERM without its console handler")

    print("%d checks, %d failed" % (run.checked, len(run.failures)))
    if run.failures:
        print("failed:\n  " + "\n  ".join(run.failures))
        return 1
    subprocess.run(["rm", "-rf", run.work])
    return 0


if __name__ == "__main__":
    sys.exit(main())
