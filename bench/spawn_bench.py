#!/usr/bin/env python3
"""Measures what the program adds to each job it starts, against a floor
that starts the same commands the same way and does nothing else.

N targets (2000 by default) are each made by "touch $@", which runs
without a shell.  The floor is a small C program that starts "touch out/tI"
N times with posix_spawnp (the PATH searched the same way, the same
CLONE_VFORK start the program uses), at most J at once, and waits with a
blocking wait.  Both run with -j1 and -j2; the runs of the two are
interleaved, round after round, and the medians compared, so that a shared
machine's load falls on both alike.  The order within a round turns from
one round to the next (whoever runs first after the previous round's clean-up
does not always get the same one), a first round warms the caches and is
not counted, and the ratio of each round's pair is reported too: its median
and its spread (lowest, quartiles, highest).

With --own-cpu the CPU time of the program's own process and of the
floor's (their children left out; perf stat) are compared at -j1 and -j2
(with --baseline, that build's too), the steadier figure on a loaded
machine.  --runs 0 skips the wall-clock rounds.  With --strace the system calls of the
program's own process (its children not counted) are listed per job; with
--callgrind the instructions of its own process per job, as the difference
between a full run and a no-op run of the same makefile divided by N
(steady where times are not); both at -j1 and -j2.

With --baseline an earlier build is timed in the same rounds, so that a
change is measured against it under the same load.

Usage: bench/spawn_bench.py [--program build/release/zuvmake] [--runs 11]
                            [--baseline OLD] [--own-cpu] [--strace]
                            [--callgrind] [N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The project (and its build.ninja, unused here) and the floor are those of
# the update benchmark.
from update_bench import FLOOR_SOURCE, clean_outputs, generate  # noqa: E402


def timed_full_run(command, directory):
    clean_outputs(directory)
    start = time.perf_counter()
    subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL,
                   check=True)
    return time.perf_counter() - start


def interleaved_samples(commands, measure, runs):
    """`runs` figures of each command, taken in turns, after one round that
    is not kept; the order turns by one place every round."""
    names = list(commands)
    samples = {name: [] for name in names}
    for round_number in range(runs + 1):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            figure = measure(commands[name])
            if round_number > 0:
                samples[name].append(figure)
    return samples


def spread(ratios):
    """The lowest, quartiles and highest of the ratios."""
    ordered = sorted(ratios)
    if len(ordered) < 2:
        return 'one round'
    quartiles = statistics.quantiles(ordered, n=4, method='inclusive')
    return 'spread %.3f [%.3f %.3f] %.3f' % (ordered[0], quartiles[0],
                                             quartiles[2], ordered[-1])


def against_the_floor(program, floor, n, runs, baseline, measure, report):
    """For -j1 and -j2: the figures of `measure` for the program (and the
    baseline) and for the floor, taken in turns; report(jobs, name, median,
    floor median, ratios of the rounds) prints each."""
    for jobs in (1, 2):
        commands = {'zuvmake': [program, '-s', '-j%d' % jobs],
                    'floor': [floor, str(n), str(jobs)]}
        if baseline:
            commands['baseline'] = [baseline, '-s', '-j%d' % jobs]
        samples = interleaved_samples(commands, measure, runs)
        ground = samples['floor']
        for name in sorted(samples):
            if name != 'floor':
                ratios = [a / b for a, b in zip(samples[name], ground)]
                report(jobs, name, statistics.median(samples[name]),
                       statistics.median(ground), ratios)


def compare_times(program, floor, n, directory, runs, baseline):
    def report(jobs, name, make, ground, ratios):
        print('-j%d: %s %.3fs, floor %.3fs (medians of %d): %.3fx; '
              'per job %.1f us above the floor; ratio of the rounds: '
              'median %.3f, %s' %
              (jobs, name, make, ground, runs, make / ground,
               (make - ground) * 1e6 / n, statistics.median(ratios),
               spread(ratios)))
    against_the_floor(program, floor, n, runs, baseline,
                      lambda command: timed_full_run(command, directory),
                      report)


def own_cpu(command, directory):
    """Milliseconds of CPU of the process itself, its children left out."""
    clean_outputs(directory)
    out = subprocess.run(['perf', 'stat', '-x,', '--no-inherit', '-e',
                          'task-clock'] + command, cwd=directory,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True)
    for line in out.stderr.splitlines():
        fields = line.split(',')
        if len(fields) > 2 and fields[2].startswith('task-clock'):
            return float(fields[0])
    sys.exit('no task-clock figure from perf stat')


def compare_own_cpu(program, floor, n, directory, runs, baseline):
    def report(jobs, name, make, ground, ratios):
        print('CPU of the process itself (-j%d, perf stat --no-inherit, '
              'medians): %s %.0f ms, floor %.0f ms; %.1f us per job '
              'above the floor; %s' % (jobs, name, make, ground,
                                      (make - ground) * 1e3 / n,
                                      spread(ratios)))
    against_the_floor(program, floor, n, runs, baseline,
                      lambda command: own_cpu(command, directory), report)


def syscalls_per_job(program, n, directory, jobs):
    clean_outputs(directory)
    with tempfile.NamedTemporaryFile('r') as report:
        subprocess.run(['strace', '-c', '-o', report.name, program, '-s',
                        '-j%d' % jobs], cwd=directory,
                       stdout=subprocess.DEVNULL, check=True)
        lines = report.read().splitlines()
    rows = []
    for line in lines:
        fields = line.split()
        if len(fields) >= 5 and fields[-1] != 'total' and \
                re.match(r'^\d', fields[0]) and fields[3].isdigit():
            rows.append((int(fields[3]), fields[-1]))
        elif fields and fields[-1] == 'total':
            total = int(fields[3] if len(fields) == 6 else fields[2])
    rows.sort(reverse=True)
    print('system calls of the program per job (-j%d, strace -c): %.1f' %
          (jobs, total / n))
    print('  ' + ', '.join('%s %.2f' % (name, calls / n)
                           for calls, name in rows if calls >= n / 2))


def instructions(program, directory, full, jobs):
    if full:
        clean_outputs(directory)
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, 'callgrind.out')
        subprocess.run(['valgrind', '--tool=callgrind',
                        '--callgrind-out-file=' + out, program, '-s',
                        '-j%d' % jobs],
                       cwd=directory, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        with open(out) as f:
            for line in f:
                if line.startswith('summary:') or line.startswith('totals:'):
                    return int(line.split()[1])
    sys.exit('no totals in the callgrind output')


def instructions_per_job(program, n, directory, jobs):
    full = instructions(program, directory, True, jobs)
    noop = instructions(program, directory, False, jobs)
    print('instructions of the program per job (callgrind, -j%d, full run '
          'less no-op run): %.0f' % (jobs, (full - noop) / n))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', default='build/release/zuvmake')
    parser.add_argument('--baseline', help='an earlier build, timed in the '
                        'same rounds (its lines say "baseline")')
    parser.add_argument('--runs', type=int, default=11)
    parser.add_argument('--strace', action='store_true')
    parser.add_argument('--callgrind', action='store_true')
    parser.add_argument('--own-cpu', action='store_true')
    parser.add_argument('n', nargs='?', type=int, default=2000)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    directory = tempfile.mkdtemp(prefix='zuvbench-spawn-')
    try:
        floor = os.path.join(directory, 'spawn_floor')
        with open(floor + '.c', 'w') as f:
            f.write(FLOOR_SOURCE)
        subprocess.run(['cc', '-O2', '-o', floor, floor + '.c'], check=True)
        project = os.path.join(directory, 'project')
        generate(project, args.n)
        baseline = args.baseline and os.path.abspath(args.baseline)
        if args.runs > 0:
            compare_times(program, floor, args.n, project, args.runs, baseline)
        if args.own_cpu:
            compare_own_cpu(program, floor, args.n, project, max(args.runs, 3),
                            baseline)
        for jobs in (1, 2):
            if args.strace:
                syscalls_per_job(program, args.n, project, jobs)
            if args.callgrind:
                instructions_per_job(program, args.n, project, jobs)
    finally:
        shutil.rmtree(directory)


if __name__ == '__main__':
    main()
