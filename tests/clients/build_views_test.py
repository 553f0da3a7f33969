#!/usr/bin/env python3
"""--timings and --graph checked with real parsers.

Usage: build_views_test.py PROGRAM

--timings: a make with two sub-makes (one with a sub-make of its own) runs
in parallel; the shared file must parse as JSON, hold every job once with
its target, recipe, status and make, and every sub-make's jobs must lie
inside the parent job that started that sub-make.  --graph: the DOT text
must render to SVG where Graphviz is installed.  Prints one line per check
and exits 0 when all passed, 1 otherwise.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

TAB = "\t"
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def clean_environment():
    env = dict(os.environ)
    for name in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "ZUVMAKEFLAGS", "MAKEFILES"):
        env.pop(name, None)
    return env


def run(program, args, cwd):
    return subprocess.run([program] + args, cwd=cwd, env=clean_environment(),
                          capture_output=True, text=True, timeout=120)


# Sleeps only make the jobs overlap; no check depends on how long they take.
TOP = f"""all: one two leaf broken
one:
{TAB}$(MAKE) -C d1
two:
{TAB}$(MAKE) -C d2
leaf:
{TAB}@sleep 0.2; echo leaf
broken:
{TAB}-@exit 3
"""
D1 = f"""all: x deeper
x:
{TAB}@sleep 0.1; printf '%s\\n' "quote\\" and tab{TAB}"
deeper:
{TAB}$(MAKE) -C d3
"""
D2 = f"""all: p q
p q:
{TAB}@sleep 0.1; echo $@
"""
D3 = f"""all:
{TAB}@echo deepest
"""


def timings_checks(program, root):
    write(os.path.join(root, "Makefile"), TOP)
    write(os.path.join(root, "d1", "Makefile"), D1)
    write(os.path.join(root, "d2", "Makefile"), D2)
    write(os.path.join(root, "d1", "d3", "Makefile"), D3)
    for attempt in (1, 2):  # the second run must start the file afresh
        result = run(program, ["-j4", "--timings=trace.json"], root)
    check(result.returncode == 0, "--timings: the build succeeds")
    try:
        with open(os.path.join(root, "trace.json")) as f:
            events = json.load(f)
    except (OSError, ValueError) as e:
        check(False, f"--timings: the file is valid JSON ({e})")
        return
    check(isinstance(events, list), "--timings: the file is a JSON array")
    jobs = [e for e in events if e.get("ph") == "X"]
    names = [e for e in events if e.get("ph") == "M" and e.get("name") == "process_name"]
    targets = sorted(e["args"]["target"] for e in jobs)
    check(targets == sorted(["one", "two", "leaf", "broken", "x", "deeper",
                             "p", "q", "all"]),
          f"--timings: each job once, also after a second run ({targets})")
    pids = {e["pid"] for e in jobs}
    check(len(pids) == 4 and {e["pid"] for e in names} == pids,
          "--timings: four makes, each named once")
    keys = {"target", "recipe", "status", "exit", "make_level", "directory"}
    check(all(keys <= set(e["args"]) and e["dur"] >= 0 for e in jobs),
          "--timings: every job has its target, recipe, status and make")
    by_target = {e["args"]["target"]: e for e in jobs}
    check(by_target["x"]["args"]["recipe"].startswith("@sleep 0.1; printf")
          and by_target["x"]["args"]["recipe"].endswith('"quote\\" and tab\t"'),
          "--timings: the recipe text survives quotes and tabs")
    broken = by_target["broken"]["args"]
    check(broken["exit"] == 3 and broken["status"] == "ok",
          "--timings: an ignored failure keeps its exit code")
    levels = {e["args"]["target"]: e["args"]["make_level"] for e in jobs}
    check(levels["one"] == 0 and levels["x"] == 1 and levels["all"] == 2,
          "--timings: jobs carry their make's level")
    nesting_checks(jobs)


def nesting_checks(jobs):
    """Every sub-make job lies inside the job of its parent that ran it."""
    def encloses(outer, inner):
        return (outer["ts"] <= inner["ts"] and
                inner["ts"] + inner["dur"] <= outer["ts"] + outer["dur"])

    nested = True
    for job in jobs:
        level = job["args"]["make_level"]
        if level == 0:
            continue
        directory = job["args"]["directory"]
        parents = [p for p in jobs
                   if p["args"]["make_level"] == level - 1
                   and os.path.join(p["args"]["directory"],
                                    os.path.basename(directory)) == directory
                   and "-C " + os.path.basename(directory) in p["args"]["recipe"]]
        if len(parents) != 1 or not encloses(parents[0], job):
            nested = False
            print(f"     {job['args']['target']} in {directory}: parents {parents}")
    check(nested, "--timings: sub-make jobs nest inside the job that ran them")
    rows_ok = True
    for job in jobs:
        for other in jobs:
            if (other is not job and other["pid"] == job["pid"]
                    and other["tid"] == job["tid"]
                    and job["ts"] <= other["ts"] < job["ts"] + job["dur"]):
                rows_ok = False
    check(rows_ok, "--timings: jobs of one make sharing a row never overlap")


def graph_checks(program, root):
    write(os.path.join(root, "Makefile"),
          f".PHONY: all\nall: app\napp: main.o | out\n{TAB}cc -o $@ $^\n"
          f"out:\n{TAB}mkdir $@\n")
    write(os.path.join(root, "main.c"), "")
    result = run(program, ["--graph=g.dot"], root)
    check(result.returncode == 0, "--graph: writes the file")
    dot = shutil.which("dot")
    if not dot:
        print("skip --graph: rendering to SVG (Graphviz 'dot' is not installed)")
        return
    rendered = subprocess.run([dot, "-Tsvg", "g.dot"], cwd=root,
                              capture_output=True, text=True)
    svg = rendered.stdout
    check(rendered.returncode == 0 and not rendered.stderr and "<svg" in svg
          and all(f">{n}</text>" in svg for n in ("all", "app", "main.o", "main.c", "out")),
          "--graph: dot renders it to SVG with every file")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as root:
        timings_checks(program, os.path.join(root, "timings"))
        graph_checks(program, os.path.join(root, "graph"))
    print(f"build views: {'FAILED ' + str(len(failures)) if failures else 'all passed'}")
    sys.exit(1 if failures else 0)


main()
