#!/usr/bin/env python3
"""Interrupts sent to the program alone (not to its process group) stop it
with status 130 and leave no process it started behind.

Usage: interrupt_test.py BINARY

Each case runs the program in a session of its own, waits until the
command it started is really running (a process of the session runs
"sleep"), sends the signal to the program's pid only, and then checks the
exit status and that no process of the session is left.  Nothing here
depends on how fast the machine is: every wait is an event with a generous
limit, and a limit reached is a failure, never a timing figure.
"""

import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
from process_groups import (default_signals, kill_session,  # noqa: E402
                            session_processes, wait_until)

GENEROUS = 60  # seconds before a wait counts as a hang


CASES = [
    # (name, makefile, arguments)
    ("recipe running a shell that runs sleep",
     "all:\n\tsh -c 'sleep 30'\n", []),
    ("recipe of several commands in one shell",
     "all:\n\tsleep 30; echo never\n", []),
    ("$(shell) at read time",
     "X := $(shell sleep 30; echo hi)\nall:\n\t@echo $(X)\n", []),
    ("parallel jobs",
     "all: a b\na:\n\tsleep 30\nb:\n\tsh -c 'sleep 30'\n", ["-j2"]),
]


def run_case(binary, name, makefile, arguments, signal_number):
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "Makefile"), "w") as out:
            out.write(makefile)
        # The program's own session and process group; signals at their
        # default actions, as a terminal would start it.
        program = subprocess.Popen(
            [binary] + arguments, cwd=directory, start_new_session=True,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, preexec_fn=default_signals)
        sid = program.pid
        problems = []
        started = wait_until(
            lambda: sum("sleep" in cmd for _, cmd in session_processes(sid))
            >= (2 if "-j2" in arguments else 1), GENEROUS)
        if not started:
            problems.append("the command never started")
        os.kill(program.pid, signal_number)
        try:
            output, _ = program.communicate(timeout=GENEROUS)
        except subprocess.TimeoutExpired:
            kill_session(sid)
            output, _ = program.communicate()
            problems.append("the program hung after the signal")
        if program.returncode != 130:
            problems.append(f"status {program.returncode}, not 130")
        if not wait_until(lambda: not session_processes(sid), GENEROUS):
            problems.append(f"processes left: {session_processes(sid)}")
            kill_session(sid)
        text = output.decode(errors="replace")
        if "Sanitizer" in text or "runtime error" in text:
            problems.append("sanitizer report")
        return problems, text


def main():
    binary = os.path.abspath(sys.argv[1])
    failed = 0
    count = 0
    for name, makefile, arguments in CASES:
        for signal_number in (signal.SIGINT, signal.SIGTERM):
            count += 1
            label = f"{name} ({signal.Signals(signal_number).name})"
            problems, text = run_case(binary, name, makefile, arguments,
                                      signal_number)
            if problems:
                failed += 1
                print(f"FAIL {label}: {'; '.join(problems)}")
                print("  output:\n    " + text.replace("\n", "\n    "))
            else:
                print(f"ok   {label}")
    print(f"interrupts: {count - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
