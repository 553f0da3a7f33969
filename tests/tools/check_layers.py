#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

The folders under src/ form a stack (LAYERS, lowest first; the README says
what each owns).  A file may include headers of its own folder and of the
folders below it, never of one above: where a lower layer needs a service
of a higher one, the higher layer installs a function at start-up.  A new
folder must be given its place here before anything includes it.

Usage: check_layers.py [SOURCE-ROOT]   (default: src/ beside this script's
tests/ folder).  Prints each upward include and exits with 1 when there is
one; prints a one-line summary otherwise.
"""
import pathlib
import re
import sys

LAYERS = ["support", "output", "vars", "read", "graph", "exec", "update",
          "archive", "load", "driver"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main():
    default_root = pathlib.Path(__file__).resolve().parents[2] / "src"
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default_root
    rank = {name: index for index, name in enumerate(LAYERS)}
    problems = []
    files = sorted(p for p in root.rglob("*") if p.suffix in (".h", ".cc"))
    for path in files:
        layer = path.relative_to(root).parts[0]
        if layer not in rank:
            problems.append(f"{path}: folder '{layer}' has no place in LAYERS")
            continue
        lines = path.read_text(errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1).split("/")[0]
            if target in rank and rank[target] > rank[layer]:
                problems.append(f"{path}:{number}: {layer} includes "
                                f"{match.group(1)} of the higher layer "
                                f"{target}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"layers: {len(problems)} problem(s); the order is "
              f"{' < '.join(LAYERS)}")
        return 1
    print(f"layers: {len(files)} files, no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
