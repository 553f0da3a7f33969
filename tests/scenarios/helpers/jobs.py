#!/usr/bin/env python3
"""Helpers for the job-token scenarios: jobs that record when they run, a
checker of the most jobs at once, and another tool joining the job server.

  jobs.py job LOG NAME [--together N]
      Appends "start NAME" to LOG, stays a moment (only to create overlap),
      appends "end NAME".  With --together N it first waits until N jobs
      have started in LOG, so that it ends only once N ran at once (it gives
      up after a minute, and the checker then shows fewer).
  jobs.py most LOG [LIMIT]
      Prints "most at once: M": the most jobs between their start and end
      lines at the same time.  With LIMIT: "at most LIMIT at once", or
      "too many at once: M > LIMIT".
  jobs.py token LOG NAME
      Acts as another tool that joins the job server named in MAKEFLAGS
      (--jobserver-auth=R,W, --jobserver-auth=fifo:PATH or the older
      --jobserver-fds=R,W): takes a token, holds it while it records start
      and end like a job, gives it back.  Says "NAME: took a token" or why
      it could not (status 1).
  jobs.py tokens FIFO
      Prints how many tokens the named pipe holds, without waiting.
"""
import os
import stat
import sys
import time


def append(log, text):
    fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, (text + "\n").encode())
    finally:
        os.close(fd)


def started(log):
    try:
        with open(log) as f:
            return sum(1 for line in f if line.startswith("start "))
    except FileNotFoundError:
        return 0


def job(log, name, together):
    append(log, "start " + name)
    deadline = time.monotonic() + 60
    while together and started(log) < together and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.1)
    append(log, "end " + name)


def most(log, limit):
    running = peak = 0
    with open(log) as f:
        for line in f:
            running += 1 if line.startswith("start ") else -1
            peak = max(peak, running)
    if limit is None:
        print("most at once: %d" % peak)
    elif peak <= limit:
        print("at most %d at once" % limit)
    else:
        print("too many at once: %d > %d" % (peak, limit))


def pool_from_makeflags():
    """The last job-server option of MAKEFLAGS, or None."""
    value = None
    for word in os.environ.get("MAKEFLAGS", "").split():
        for option in ("--jobserver-auth=", "--jobserver-fds="):
            if word.startswith(option):
                value = word[len(option):]
    return value


def open_pool(value):
    """(read fd, write fd), or None when the pool cannot be reached."""
    if value.startswith("fifo:"):
        try:
            fd = os.open(value[5:], os.O_RDWR)
        except OSError:
            return None
        return fd, fd
    try:
        read_fd, write_fd = (int(part) for part in value.split(","))
        if not all(stat.S_ISFIFO(os.fstat(fd).st_mode)
                   for fd in (read_fd, write_fd)):
            return None
    except (ValueError, OSError):
        return None
    return read_fd, write_fd


def token(log, name):
    value = pool_from_makeflags()
    if value is None:
        print("%s: no job server in MAKEFLAGS" % name)
        return 1
    ends = open_pool(value)
    if ends is None:
        print("%s: job server unavailable" % name)
        return 1
    byte = os.read(ends[0], 1)
    job(log, name, 0)
    os.write(ends[1], byte)
    print("%s: took a token" % name)
    return 0


def tokens(path):
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    count = 0
    try:
        while True:
            got = len(os.read(fd, 4096))
            if got == 0:
                break
            count += got
    except BlockingIOError:
        pass
    print("%d tokens" % count)


def main(argv):
    if argv[:1] == ["job"]:
        together = int(argv[4]) if argv[3:4] == ["--together"] else 0
        job(argv[1], argv[2], together)
    elif argv[:1] == ["most"]:
        most(argv[1], int(argv[2]) if len(argv) > 2 else None)
    elif argv[:1] == ["token"]:
        return token(argv[1], argv[2])
    elif argv[:1] == ["tokens"]:
        tokens(argv[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
