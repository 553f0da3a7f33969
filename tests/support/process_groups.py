"""Processes of a test run, found by session: the test tools start the
program in a session of its own, and the program gives each job and each
$(shell) command a process group of its own inside that session, so the
session is what holds everything the run started.

Shared by tests/scenarios/run_scenarios.py and tests/interrupts/*.py
(POSIX only: reads /proc).
"""

import os
import signal
import time


def session_processes(sid):
    """(pid, command line) of every live process in session `sid`; a
    zombie has ended and is left out."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if fields[0] == "Z" or int(fields[3]) != sid:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmd:
                line = cmd.read().replace(b"\0", b" ").decode(errors="replace")
            found.append((int(entry), line.strip()))
        except (OSError, IndexError, ValueError):
            continue  # it ended while we looked
    return found


def kill_session(sid):
    """Kills what is left of a run started as the leader of session `sid`:
    its own process group, then every process of the session."""
    try:
        os.killpg(sid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    for pid, _ in session_processes(sid):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def wait_until(predicate, limit):
    """Whether `predicate` became true within `limit` seconds (a generous
    limit: reaching it means a hang, never a slow machine)."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def default_signals():
    """For preexec_fn: SIGINT and SIGTERM at their default actions, as a
    terminal starts a program (the test tool may ignore them)."""
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, signal.SIG_DFL)
