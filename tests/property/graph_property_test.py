#!/usr/bin/env python3
"""Property test of the update engine and job control on random dependency
graphs.

Usage: graph_property_test.py BINARY [--graphs N] [--targets N] [--seed N]

Each graph has plain targets with normal and order-only prerequisites
(shared ones too), objects made by a pattern rule from existing sources,
and phony group targets; every recipe appends "start NAME" and "end NAME"
to one log.  For every graph, at -j1, -j4 and -j8:
  - every target with a recipe runs exactly once;
  - none starts before each of its prerequisites has ended;
  - never more recipes run at once than -j allows;
  - a second run starts nothing.
Then, with one recipe made to fail, -k builds every target that does not
depend on it, starts none that does, and exits with 2.

The defaults keep the run to a few seconds for every test run; a long run
uses more and larger graphs (--graphs 200 --targets 300).  Nothing depends
on timing: the short sleeps in the recipes only make jobs overlap.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

JOBS = (1, 4, 8)


class graph:
    def __init__(self, rng, size):
        self.names = [f"t{i}" for i in range(size)]
        self.objects = [f"s{i}.o" for i in range(max(2, size // 5))]
        self.normal = {}     # name -> normal prerequisites
        self.order_only = {}  # name -> order-only prerequisites
        # Target i only depends on targets after it, so the graph has no
        # cycle; objects are leaves made by the pattern rule.
        for i, name in enumerate(self.names):
            later = self.names[i + 1:] + self.objects
            chosen = rng.sample(later, min(len(later), rng.randint(0, 4)))
            cut = rng.randint(0, len(chosen))
            self.normal[name] = chosen[:cut]
            self.order_only[name] = chosen[cut:] if rng.random() < 0.5 else []
            if not self.order_only[name]:
                self.normal[name] = chosen
        for name in self.objects:
            self.normal[name] = []
            self.order_only[name] = []
        pool = self.names + self.objects
        self.groups = {f"g{i}": rng.sample(pool, min(len(pool), 3))
                       for i in range(3)}

    def built(self):
        """Every name whose recipe runs."""
        return self.names + self.objects

    def prerequisites(self, name):
        return self.normal[name] + self.order_only[name]

    def depends_on(self, name, failing):
        """True when `name` needs `failing`, directly or through others."""
        seen, todo = set(), [name]
        while todo:
            current = todo.pop()
            if current == failing:
                return True
            if current in seen:
                continue
            seen.add(current)
            todo += self.prerequisites(current)
        return False

    def makefile(self, failing=None):
        recipe = ("\t@echo start $@ >> $(LOG); sleep 0.01; "
                  "echo end $@ >> $(LOG); touch $@\n")
        failing_recipe = ("\t@echo start $@ >> $(LOG); "
                          "echo end $@ >> $(LOG); exit 1\n")
        lines = ["LOG := $(CURDIR)/log\n",
                 ".PHONY: all " + " ".join(self.groups) + "\n",
                 "all: " + " ".join(list(self.groups) + self.built()) + "\n"]
        for group, members in self.groups.items():
            lines.append(f"{group}: {' '.join(members)}\n")
        for name in self.names:
            order = self.order_only[name]
            lines.append(f"{name}: {' '.join(self.normal[name])}"
                         + (f" | {' '.join(order)}" if order else "") + "\n")
            lines.append(failing_recipe if name == failing else recipe)
        lines.append("%.o: %.c\n")
        lines.append(recipe)
        return "".join(lines)


def read_log(directory):
    try:
        with open(os.path.join(directory, "log")) as log:
            return [line.split() for line in log.read().splitlines()]
    except FileNotFoundError:
        return []


def check_log(g, events, jobs, failing=None):
    """The problems found in one run's log."""
    problems = []
    starts, ends = {}, {}
    running = peak = 0
    for index, (kind, name) in enumerate(events):
        table = starts if kind == "start" else ends
        if name in table:
            problems.append(f"{name} {kind}s twice")
        table[name] = index
        running += 1 if kind == "start" else -1
        peak = max(peak, running)
    if peak > jobs:
        problems.append(f"{peak} recipes ran at once with -j{jobs}")
    for name, started in starts.items():
        for prerequisite in g.prerequisites(name):
            if ends.get(prerequisite, len(events)) > started:
                problems.append(f"{name} started before {prerequisite} ended")
    expected = [n for n in g.built()
                if failing is None or not g.depends_on(n, failing)]
    for name in expected:
        if name not in starts:
            problems.append(f"{name} never ran")
        elif name not in ends:
            problems.append(f"{name} never ended")
    if failing is not None:
        for name in starts:
            if name != failing and g.depends_on(name, failing):
                problems.append(f"{name} ran although it needs {failing}")
    return problems


def run(binary, directory, arguments):
    result = subprocess.run([binary] + arguments, cwd=directory,
                            stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=600)
    return result.returncode, result.stderr.decode(errors="replace")


def prepare(directory, g, failing=None):
    with open(os.path.join(directory, "Makefile"), "w") as out:
        out.write(g.makefile(failing))
    for name in g.objects:
        open(os.path.join(directory, name[:-2] + ".c"), "w").close()


def check_graph(binary, g, rng):
    problems = []
    for jobs in JOBS:
        with tempfile.TemporaryDirectory() as directory:
            prepare(directory, g)
            status, err = run(binary, directory, [f"-j{jobs}"])
            if status != 0:
                problems.append(f"-j{jobs}: status {status}: {err.strip()}")
            problems += [f"-j{jobs}: {p}"
                         for p in check_log(g, read_log(directory), jobs)]
            before = len(read_log(directory))
            status, err = run(binary, directory, [f"-j{jobs}"])
            if status != 0 or len(read_log(directory)) != before:
                problems.append(f"-j{jobs}: the second run did something "
                                f"(status {status})")
    failing = rng.choice(g.names)
    with tempfile.TemporaryDirectory() as directory:
        prepare(directory, g, failing)
        status, err = run(binary, directory, ["-k", "-j4"])
        if status != 2:
            problems.append(f"-k with {failing} failing: status {status}")
        problems += [f"-k with {failing} failing: {p}"
                     for p in check_log(g, read_log(directory), 4, failing)]
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--graphs", type=int, default=2)
    parser.add_argument("--targets", type=int, default=25)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    failed = 0
    for number in range(options.graphs):
        seed = options.seed + number
        rng = random.Random(seed)
        g = graph(rng, options.targets)
        problems = check_graph(binary, g, rng)
        if problems:
            failed += 1
            print(f"FAIL graph of seed {seed}:")
            for problem in problems[:20]:
                print(f"  {problem}")
            print("  makefile:\n    " + g.makefile().replace("\n", "\n    "))
        else:
            print(f"ok   graph of seed {seed} ({options.targets} targets)")
    print(f"graphs: {options.graphs - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
