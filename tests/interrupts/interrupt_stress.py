#!/usr/bin/env python3
"""Interrupt stress: sends SIGINT to the program at random moments, many
times, and checks that every run ends cleanly.

Usage: interrupt_stress.py BINARY [--runs N] [--seed N]

Meant for the sanitizer build (build/test/zuvmake).  The runs cycle through
workloads that keep the program busy in different places: reading a large
makefile (given on standard input, so a temporary copy exists), implicit
rule search over many targets, many short jobs starting and ending at -j4,
and jobs whose output is held under -Otarget.  Each run happens in a fresh
directory with its own TMPDIR, in a session of its own; the signal goes to
the program alone after a random delay.  Every run must:
  - end with status 130 (or 0 when it finished before the signal came);
  - not hang (a generous limit, far above any normal run);
  - print no sanitizer report;
  - leave no process of its session and no file in its TMPDIR.
A signal that lands before the program has installed its handler kills it
the default way; such runs are counted apart and are not failures.
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
from process_groups import (default_signals, kill_session,  # noqa: E402
                            session_processes, wait_until)

GENEROUS = 120


def reading(directory):
    lines = []
    for i in range(20000):
        lines.append(f"v{i} := $(subst a,b,value {i} $(v{max(i - 1, 0)}))\n"
                     if i % 100 else f"v{i} := start\n")
    lines.append("all:\n\t@echo $(words $(v19999))\n")
    return ["-f", "-"], "".join(lines)


def implicit(directory):
    for i in range(300):
        open(os.path.join(directory, f"s{i}.c"), "w").close()
    objects = " ".join(f"s{i}.o" for i in range(300))
    text = (f"all: {objects}\n"
            "%.o: %.x\n\t@touch $@\n"
            "%.o: %.y\n\t@touch $@\n"
            "%.o: %.c\n\t@touch $@\n")
    return ["-r"], text


def jobs(directory):
    targets = " ".join(f"t{i}" for i in range(200))
    text = (f"all: {targets}\n"
            "t%:\n\t@echo $@ > $@; sleep 0.01\n")
    return ["-j4"], text


def held_output(directory):
    targets = " ".join(f"t{i}" for i in range(100))
    text = (f"all: {targets}\n"
            "t%:\n\t@echo start $@; sleep 0.02; echo end $@ >&2; touch $@\n")
    return ["-j4", "-Otarget"], text


WORKLOADS = [reading, implicit, jobs, held_output]


def one_run(binary, workload, delay):
    with tempfile.TemporaryDirectory() as directory:
        temporary = os.path.join(directory, "tmp")
        os.mkdir(temporary)
        work = os.path.join(directory, "work")
        os.mkdir(work)
        arguments, text = workload(work)
        # "-f -" reads the makefile from standard input (kept outside the
        # work directory, which the program never sees).
        name = os.path.join(directory, "input.mk")
        if arguments[:2] != ["-f", "-"]:
            name = os.path.join(work, "Makefile")
        with open(name, "w") as out:
            out.write(text)
        environment = dict(os.environ, TMPDIR=temporary)
        with open(name if arguments[:2] == ["-f", "-"] else os.devnull) as stdin:
            program = subprocess.Popen(
                [binary] + arguments, cwd=work, env=environment,
                start_new_session=True, stdin=stdin,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                preexec_fn=default_signals)
        time.sleep(delay)
        try:
            os.kill(program.pid, signal.SIGINT)
        except ProcessLookupError:
            pass
        problems = []
        try:
            out, err = program.communicate(timeout=GENEROUS)
        except subprocess.TimeoutExpired:
            kill_session(program.pid)
            out, err = program.communicate()
            problems.append("hung after the signal")
        status = program.returncode
        text_err = err.decode(errors="replace")
        if status not in (0, 130, -signal.SIGINT):
            problems.append(f"status {status}")
        if "Sanitizer" in text_err or "runtime error" in text_err:
            problems.append("sanitizer report:\n" + text_err[-3000:])
        if not wait_until(lambda: not session_processes(program.pid),
                          GENEROUS):
            problems.append("processes left behind")
            kill_session(program.pid)
        left = os.listdir(temporary)
        if left:
            problems.append(f"temporary files left: {left}")
        return status, problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--seed", type=int, default=None)
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else int(time.time())
    rng = random.Random(seed)
    binary = os.path.abspath(options.binary)
    counts = {130: 0, 0: 0, -signal.SIGINT: 0}
    failed = 0
    for number in range(options.runs):
        workload = WORKLOADS[number % len(WORKLOADS)]
        delay = rng.uniform(0.0, 1.5)
        status, problems = one_run(binary, workload, delay)
        counts[status] = counts.get(status, 0) + 1
        if problems:
            failed += 1
            print(f"FAIL run {number} ({workload.__name__}, signal after "
                  f"{delay:.3f} s): " + "; ".join(problems))
    print(f"stress (seed {seed}): {options.runs} runs, {failed} failed; "
          f"130: {counts.get(130, 0)}, finished first: {counts.get(0, 0)}, "
          f"before the handler: {counts.get(-signal.SIGINT, 0)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
