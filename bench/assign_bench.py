#!/usr/bin/env python3
"""Reading a makefile of 50 000 assignments with 5 000 expansions.

The makefile assigns 50 000 variables, simple and recursive in turn, and
every tenth line is a simple assignment that expands two of the earlier
variables; one trivial goal follows.  The runs are timed and the median
shown; with --callgrind the instruction count of one run as well (it does
not depend on the machine's load).

Usage: bench/assign_bench.py [--program build/release/zuvmake] [--runs 7]
                             [--assignments 50000] [--callgrind]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from noop_bench import instructions


def makefile(count):
    lines = []
    for i in range(count):
        if i % 10 == 9:
            lines.append(f'x{i} := $(v{i - 1}) $(v{i // 2})')
        elif i % 2:
            lines.append(f'v{i} = value {i} of the list')
        else:
            lines.append(f'v{i} := value {i}')
    return '\n'.join(lines) + '\nall: ; @:\n'


def run_time(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', default='build/release/zuvmake')
    parser.add_argument('--runs', type=int, default=7)
    parser.add_argument('--assignments', type=int, default=50000)
    parser.add_argument('--callgrind', action='store_true')
    args = parser.parse_args()
    command = [os.path.abspath(args.program), '-s']
    d = tempfile.mkdtemp(prefix='zuvassign-')
    try:
        with open(os.path.join(d, 'Makefile'), 'w') as f:
            f.write(makefile(args.assignments))
        times = [run_time(command, d) for _ in range(args.runs)]
        line = ('%d assignments, %d of them expanding two variables: '
                '%.1f ms (median of %d)' % (
                    args.assignments, args.assignments // 10,
                    1000 * statistics.median(times), args.runs))
        if args.callgrind:
            line += ', %d instructions' % instructions(command, d)
        print(line)
    finally:
        shutil.rmtree(d)


if __name__ == '__main__':
    main()
