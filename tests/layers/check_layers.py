#!/usr/bin/env python3
"""Checks that every product layer includes only the layers below it:

    platform  itself
    engine    platform
    filter    engine, platform
    server    filter, engine, platform

(tools, tests, bench and fuzz may include anything), and that no two files of the layers
include each other, directly or through others, counting a header and its source as one.

Includes are written from the repository root, so each library's public include folder is the
whole tree and the compiler cannot hold the layers apart by itself. This script asks it what it
really opens: every file of the layers (any name, apart from the build's own scripts and texts
below) is preprocessed on its own with the build's compiler, include folders and definitions,
and the compiler's include tree (-H) gives each header it opened and the file that included it;
its line markers tell which of them are its own (system) headers.
Angle brackets, macros, comments and relative climbs are resolved by the compiler as they are
when the product is built. A header outside the tree must be one of the compiler's own (the
system's) or a generated one.

    check_layers.py --root <tree> [--generated <folder>]... -- <compiler> <flags>...

Fails naming each file and the header it includes against the rules.
"""

import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ALLOWED = {
    "platform": ["platform"],
    "engine": ["engine", "platform"],
    "filter": ["filter", "engine", "platform"],
    "server": ["server", "filter", "engine", "platform"],
}

# What the layer folders hold beside C and C++: the build's scripts, export lists, texts.
NOT_PREPROCESSED_SUFFIXES = {".txt", ".md", ".def", ".map", ".cmake", ".json"}


def layer_files(root, skipped_suffixes, skipped_folders):
    files = []
    for layer in ALLOWED:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in names:
                suffix = os.path.splitext(name)[1]
                path = os.path.relpath(os.path.join(folder, name), root)
                if (name.startswith(".") or suffix in NOT_PREPROCESSED_SUFFIXES
                        or suffix in skipped_suffixes
                        or any(inside(path, skipped) for skipped in skipped_folders)):
                    continue
                files.append(path)
    return sorted(files)


def system_headers(preprocessed, root):
    """The files the compiler marks as system headers (flag 3 of its line markers)."""
    marked = set()
    for line in preprocessed.splitlines():
        if not line.startswith("# "):
            continue
        parts = line.split('"')
        if len(parts) >= 3 and "3" in parts[-1].split():
            marked.add(os.path.normpath(os.path.join(root, parts[1])))
    return marked


def include_tree(root, compiler, flags, source):
    """(includer, included) pairs of absolute paths and the compiler's own (system) headers, or
    the compiler's complaint."""
    # A resource script is C to its compiler; everything else is read as C++.
    language = "c" if source.endswith(".rc") else "c++"
    defines = ["-DRC_INVOKED"] if language == "c" else []
    # The C++ standard flag is not C's (clang refuses it for C; gcc only warns).
    if language == "c":
        flags = [flag for flag in flags if not flag.startswith("-std=")]
    run = subprocess.run(compiler + flags + defines + ["-x", language, "-E", "-H", source],
                         cwd=root, capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        errors = [line for line in run.stderr.splitlines() if "error" in line]
        return None, None, (errors or run.stderr.splitlines() or ["the compiler failed"])[0]
    stack = [os.path.normpath(os.path.join(root, source))]
    pairs = []
    for line in run.stderr.splitlines():
        dots, _, path = line.partition(" ")
        if not dots or dots.strip(".") or not path:
            continue  # a warning, or the list of headers without guards
        depth = len(dots)
        included = os.path.normpath(os.path.join(root, path))
        del stack[depth:]
        pairs.append((stack[depth - 1], included))
        stack.append(included)
    return pairs, system_headers(run.stdout, root), None


def inside(path, folder):
    """Whether `path` lies in `folder` (both absolute, or both relative to the root)."""
    return os.path.commonpath([path, folder]) == folder


def verdict(root, generated, system, includer, included):
    """Why `includer` may not include `included`, or None."""
    rel = os.path.relpath(includer, root)
    layer = rel.split(os.sep)[0]
    if not inside(includer, root) or layer not in ALLOWED:
        return None  # a system or generated header including its own
    if any(inside(included, folder) for folder in generated):
        return None
    if inside(included, root):
        folder = os.path.relpath(included, root).split(os.sep)[0]
        if folder in ALLOWED[layer]:
            return None
        return f"{layer}/ may include only {', '.join(ALLOWED[layer])}"
    if included in system:
        return None
    return "lies outside the tree and the compiler's own headers"


def unit(path):
    """A header and its source are one unit: engine/x.h and engine/x.cpp are engine/x."""
    return os.path.splitext(path)[0]


def ties(edges):
    """Groups of units that include each other (strongly connected, more than one unit)."""
    graph = {}
    for a, b in edges:
        if unit(a) != unit(b):
            graph.setdefault(unit(a), set()).add(unit(b))
            graph.setdefault(unit(b), set())
    index, low, on_stack, stack, groups, counter = {}, {}, set(), [], [], [0]

    def visit(node):  # Tarjan's strongly connected components
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.append(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(groups)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--generated", action="append", default=[])
    # What this build does not compile: the host build has no resource scripts, the Windows
    # build no host stand-ins.
    parser.add_argument("--skip-suffix", action="append", default=[])
    parser.add_argument("--skip-folder", action="append", default=[])
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("compiler", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = [part for part in args.compiler if part != "--"]
    if not command:
        parser.error("give the compiler and its flags after --")
    root = os.path.abspath(args.root)
    generated = [os.path.abspath(folder) for folder in args.generated]
    compiler, flags = command[:1], command[1:]

    files = layer_files(root, set(args.skip_suffix),
                        [os.path.normpath(folder) for folder in args.skip_folder])
    with ThreadPoolExecutor(args.jobs) as pool:
        trees = list(pool.map(lambda source: include_tree(root, compiler, flags, source), files))

    offences = []
    edges = set()
    system = set()
    for source, (pairs, marked, failure) in zip(files, trees):
        if failure:
            offences.append(f"{source}: cannot be preprocessed: {failure}")
            continue
        edges.update(pairs)
        system.update(marked)
    for includer, included in sorted(edges):
        why = verdict(root, generated, system, includer, included)
        if why:
            offences.append(f"{os.path.relpath(includer, root)}: includes "
                            f"{os.path.relpath(included, root)}: {why}")
    in_layers = {(a, b) for a, b in edges
                 if inside(a, root) and inside(b, root)
                 and os.path.relpath(a, root).split(os.sep)[0] in ALLOWED
                 and os.path.relpath(b, root).split(os.sep)[0] in ALLOWED}
    for group in ties(in_layers):
        names = [os.path.relpath(name, root) for name in group]
        offences.append(f"{', '.join(names)}: include each other (a header and its source count as one)")

    for offence in offences:
        print(offence)
    if offences:
        print(f"check_layers: {len(offences)} offence(s) against the layers in {len(files)} files")
        return 1
    print(f"check_layers: the {len(files)} files of platform, engine, filter and server keep to "
          f"their layers, {len(edges)} includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
