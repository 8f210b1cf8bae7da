#!/usr/bin/env python3
"""Google benchmarks side by side, one benchmark at a time: the run of a revision compared with
right before the current tree's, so that both meet the same machine load.

    gbench_pairs.py FILTER CURRENT_BENCH [BEFORE_BENCH] [--before-name NAME]

Lists the benchmarks matching FILTER in CURRENT_BENCH, runs each one alone in BEFORE_BENCH
(when given) and then in CURRENT_BENCH, and prints their counters and times in one table,
with current / before for each. A benchmark that a binary does not have, or skips, shows "-".
"""
import json
import re
import subprocess
import sys


def run(binary, name):
    """The benchmark's fields (time and counters), or None when it did not run."""
    try:
        out = subprocess.run(
            [binary, "--benchmark_filter=^" + re.escape(name) + "$", "--benchmark_format=json"],
            check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    runs = [b for b in json.loads(out).get("benchmarks", [])
            if b.get("run_type") == "iteration" and not b.get("error_occurred")]
    if not runs:
        return None
    fields = {"ms": runs[0]["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[
        runs[0].get("time_unit", "ns")]}
    skip = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
            "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time",
            "time_unit", "label"}
    for key, value in runs[0].items():
        if key not in skip and isinstance(value, (int, float)):
            fields[key] = value
    return fields


def show(value):
    if value is None:
        return "-"
    return "%.3g" % value if abs(value) < 100 else "%.0f" % value


def main(argv):
    args = argv[1:]
    before_name = "before"
    if "--before-name" in args:
        at = args.index("--before-name")
        before_name = args[at + 1]
        del args[at:at + 2]
    if len(args) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    pattern, current = args[0], args[1]
    before = args[2] if len(args) == 3 else None
    listed = subprocess.run([current, "--benchmark_list_tests", "--benchmark_filter=" + pattern],
                            check=True, capture_output=True, text=True).stdout.split()
    print()
    print("Google benchmarks matching '%s', one at a time%s" %
          (pattern, ", %s right before the current tree" % before_name if before else ""))
    for name in listed:
        then = run(before, name) if before else None
        now = run(current, name)
        keys = sorted(set((now or {}).keys()) | set((then or {}).keys()))
        parts = []
        for key in keys:
            a = (then or {}).get(key)
            b = (now or {}).get(key)
            if before:
                ratio = "%.2fx" % (b / a) if a and b is not None else "-"
                parts.append("%s %s -> %s (%s)" % (key, show(a), show(b), ratio))
            else:
                parts.append("%s %s" % (key, show(b)))
        print("%-28s %s" % (name, "; ".join(parts) if parts else "(skipped)"))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
