#!/usr/bin/env python3
"""Measures the update engine on generated projects, side by side with ninja
and with a minimal spawn loop as the floor.

For each size N it generates N targets, each made from its own source by a
trivial recipe ("touch $@", which runs directly without a shell), and
measures:
  (a) a no-op run when everything is up to date (zuvmake vs ninja);
  (b) a full run of the N recipes with -j1 and -j2 (zuvmake vs ninja vs the
      spawn floor: a small C program that starts "touch" N times);
  (c) the peak memory of the no-op run, per target;
  (d) output synchronisation: --sync-recipes recipes (2000 by default) that
      each print one line, run with -j2 and -Otarget, against the same run
      without -O (holding output must cost next to nothing);
  (e) the cost of sharing job slots with sub-makes: a recursive build of S
      sub-makes with M trivial recipes each at -j2 (every job beyond a
      sub-make's first takes a token from the shared pool) against the same
      S x M recipes in one makefile at -j2.

Usage: bench/update_bench.py [--program build/release/zuvmake]
                             [--sync-recipes M] [--sub-makes 4]
                             [--per-sub-make 500] [N ...]
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

FLOOR_SOURCE = r'''
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
extern char **environ;
/* Starts "touch out/tI" for I in [0, n) with at most `jobs` at once. */
int main(int argc, char **argv) {
  int n = atoi(argv[1]), jobs = atoi(argv[2]), running = 0;
  char name[64];
  for (int i = 0; i < n; ++i) {
    if (running == jobs) { wait(NULL); --running; }
    snprintf(name, sizeof name, "out/t%d", i);
    char *args[] = {"touch", name, NULL};
    pid_t pid;
    if (posix_spawnp(&pid, "touch", NULL, NULL, args, environ) != 0) return 1;
    ++running;
  }
  while (running-- > 0) wait(NULL);
  return 0;
}
'''

MAXRSS_SOURCE = r'''
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
/* Runs argv[1..] and prints its peak resident size in KB.  A small launcher
   keeps its own size out of the figure (the peak survives exec). */
int main(int argc, char **argv) {
  (void)argc;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
'''


def generate(directory, n):
    os.makedirs(os.path.join(directory, 'src'))
    os.makedirs(os.path.join(directory, 'out'))
    for i in range(n):
        open(os.path.join(directory, 'src', 's%d' % i), 'w').close()
    with open(os.path.join(directory, 'Makefile'), 'w') as m:
        m.write('all:' + ''.join(' out/t%d' % i for i in range(n)) + '\n')
        for i in range(n):
            m.write('out/t%d: src/s%d\n\ttouch $@\n' % (i, i))
    with open(os.path.join(directory, 'build.ninja'), 'w') as b:
        b.write('rule touch\n  command = touch $out\n')
        for i in range(n):
            b.write('build out/t%d: touch src/s%d\n' % (i, i))
        b.write('default' + ''.join(' out/t%d' % i for i in range(n)) + '\n')


def timed(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return elapsed, after.ru_maxrss


def clean_outputs(directory):
    shutil.rmtree(os.path.join(directory, 'out'))
    os.makedirs(os.path.join(directory, 'out'))
    ninja_log = os.path.join(directory, '.ninja_log')
    if os.path.exists(ninja_log):
        os.remove(ninja_log)


def best_of(runs, action):
    return min(action() for _ in range(runs))


def measure(program, floor, n, runs):
    directory = tempfile.mkdtemp(prefix='zuvbench-')
    try:
        generate(directory, n)
        rows = []
        for jobs in (1, 2):
            def full(command):
                def once():
                    clean_outputs(directory)
                    return timed(command, directory)[0]
                return best_of(runs, once)
            make_time = full([program, '-s', '-j%d' % jobs])
            ninja_time = full(['ninja', '-j%d' % jobs])
            floor_time = full([floor, str(n), str(jobs)])
            rows.append(('full -j%d' % jobs, make_time, ninja_time, floor_time))
        # Everything is now up to date (the last full run was the floor's,
        # so bring both tools up to date once before timing no-op runs).
        clean_outputs(directory)
        subprocess.run([program, '-s'], cwd=directory, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(['ninja'], cwd=directory, check=True,
                       stdout=subprocess.DEVNULL)
        noop_make = best_of(runs, lambda: timed([program, '-s'], directory)[0])
        noop_ninja = best_of(runs, lambda: timed(['ninja'], directory)[0])
        peak_kb = memory_of([program, '-s'], directory)
        rows.append(('no-op', noop_make, noop_ninja, None))
        return rows, peak_kb
    finally:
        shutil.rmtree(directory)


def wall_and_cpu(command, cwd):
    """Wall time and CPU time (user + system, the recipes' included)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall = timed(command, cwd)[0]
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def measure_output_sync(program, n, runs):
    """Best wall and CPU times of -j2 without -O and with -Otarget over n
    printing recipes (their targets are never made, so every run runs all
    of them).  On a loaded machine the CPU figure is the steadier one."""
    directory = tempfile.mkdtemp(prefix='zuvbench-sync-')
    try:
        with open(os.path.join(directory, 'Makefile'), 'w') as m:
            m.write('all:' + ''.join(' p%d' % i for i in range(n)) + '\n')
            m.write('p%:\n\techo line $@\n')
        figures = {}
        for name, extra in (('plain', []), ('held', ['-Otarget'])):
            command = [program, '-s', '-j2'] + extra
            samples = [wall_and_cpu(command, directory) for _ in range(runs)]
            figures[name] = (min(w for w, _ in samples),
                             min(c for _, c in samples))
        return figures['plain'], figures['held']
    finally:
        shutil.rmtree(directory)


def generate_recursive(directory, sub_makes, per_sub_make):
    """d1..dS, each a makefile of M "touch" recipes; "recursive.mk" runs
    them as sub-makes, "flat.mk" holds all S x M recipes itself."""
    flat = []
    for d in range(1, sub_makes + 1):
        sub = os.path.join(directory, 'd%d' % d)
        os.makedirs(os.path.join(sub, 'out'))
        names = ['out/t%d' % i for i in range(per_sub_make)]
        with open(os.path.join(sub, 'Makefile'), 'w') as m:
            m.write('all:' + ''.join(' ' + n for n in names) + '\n')
            m.write('out/%:\n\ttouch $@\n')
        flat += ['d%d/%s' % (d, n) for n in names]
    subs = ['d%d' % d for d in range(1, sub_makes + 1)]
    with open(os.path.join(directory, 'recursive.mk'), 'w') as m:
        m.write('all: %s\n%s:\n\t$(MAKE) -C $@\n.PHONY: all %s\n' %
                (' '.join(subs), ' '.join(subs), ' '.join(subs)))
    with open(os.path.join(directory, 'flat.mk'), 'w') as m:
        m.write('all:' + ''.join(' ' + n for n in flat) + '\n')
        for d in subs:
            m.write('%s/out/%%:\n\ttouch $@\n' % d)


def measure_recursive(program, sub_makes, per_sub_make, runs):
    directory = tempfile.mkdtemp(prefix='zuvbench-')
    try:
        generate_recursive(directory, sub_makes, per_sub_make)

        def full(makefile):
            def once():
                for d in range(1, sub_makes + 1):
                    out = os.path.join(directory, 'd%d' % d, 'out')
                    shutil.rmtree(out)
                    os.makedirs(out)
                return timed([program, '-s', '-j2', '-f', makefile],
                             directory)[0]
            return best_of(runs, once)
        return full('recursive.mk'), full('flat.mk')
    finally:
        shutil.rmtree(directory)


def memory_of(command, cwd):
    out = subprocess.run([TOOLS['maxrss']] + command, cwd=cwd,
                         capture_output=True, text=True, check=True)
    return int(out.stdout.strip())


TOOLS = {}


def build_tool(directory, name, source_text):
    path = os.path.join(directory, name)
    with open(path + '.c', 'w') as f:
        f.write(source_text)
    subprocess.run(['cc', '-O2', '-o', path, path + '.c'], check=True)
    TOOLS[name] = path
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', default='build/release/zuvmake')
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--sync-recipes', type=int, default=2000)
    parser.add_argument('--sub-makes', type=int, default=4)
    parser.add_argument('--per-sub-make', type=int, default=500)
    parser.add_argument('sizes', nargs='*', type=int, default=[1000, 10000])
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if shutil.which('ninja') is None:
        sys.exit('ninja is not installed (Debian package ninja-build)')
    with tempfile.TemporaryDirectory() as tools:
        floor = build_tool(tools, 'spawn_floor', FLOOR_SOURCE)
        build_tool(tools, 'maxrss', MAXRSS_SOURCE)
        print('%-10s %8s %10s %10s %10s %12s' %
              ('N / run', 'zuvmake', 'ninja', 'floor', 'vs ninja', 'vs floor'))
        peaks = []
        for n in args.sizes:
            rows, peak_kb = measure(program, floor, n, args.runs)
            peaks.append((n, peak_kb))
            for name, make_time, ninja_time, floor_time in rows:
                print('%-10s %7.3fs %9.3fs %10s %9.2fx %12s' % (
                    '%d %s' % (n, name), make_time, ninja_time,
                    '%.3fs' % floor_time if floor_time else '-',
                    make_time / ninja_time,
                    '%.2fx' % (make_time / floor_time) if floor_time else '-'))
            print('%-10s peak memory of the no-op run: %d KB' % ('%d' % n, peak_kb))
        # The fixed start-up cost cancels out between the sizes.
        for (n1, k1), (n2, k2) in zip(peaks, peaks[1:]):
            print('memory per target between %d and %d: %.0f bytes' %
                  (n1, n2, (k2 - k1) * 1024.0 / (n2 - n1)))
        if args.sync_recipes > 0:
            plain, held = measure_output_sync(program, args.sync_recipes,
                                              args.runs)
            print('output sync, %d printing recipes, -j2: without -O %.3fs '
                  '(cpu %.3fs), -Otarget %.3fs (cpu %.3fs): %.2fx wall, '
                  '%.2fx cpu' %
                  (args.sync_recipes, plain[0], plain[1], held[0], held[1],
                   held[0] / plain[0], held[1] / plain[1]))
    if args.sub_makes > 0:
        recursive, flat = measure_recursive(program, args.sub_makes,
                                            args.per_sub_make, args.runs)
        print('%d sub-makes x %d recipes at -j2: %.3fs; the same %d in one '
              'makefile: %.3fs; %.2fx' %
              (args.sub_makes, args.per_sub_make, recursive,
               args.sub_makes * args.per_sub_make, flat, recursive / flat))


if __name__ == '__main__':
    main()
