#!/usr/bin/env python3
"""No-op runs of the shapes real projects use, side by side with ninja.

Each shape is generated as a makefile and an equivalent build.ninja, both
tools bring it up to date once, then the no-op runs (nothing to do) are
timed interleaved, zuvmake and ninja in turn, and the medians compared:

  explicit   N targets, each with its own explicit rule and source
  pattern    N objects from one pattern rule, each with an included
             dependency fragment (out/tI.o: src/tI.c src/tI.h)
  builtin    N objects in directories of 100, the sources found through
             the built-in rules

With --callgrind the instruction counts of one no-op run of each tool are
printed as well; they do not depend on the machine's load.  With --memory
the peak memory of the explicit shape at two sizes gives the memory per
target (the marginal cost between them).

Usage: bench/noop_bench.py [--program build/release/zuvmake] [--runs 7]
                           [--sizes 1000,10000] [--callgrind] [--memory]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def write(path, text):
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)


def explicit(d, n):
    os.makedirs(f'{d}/out')
    for i in range(n):
        write(f'{d}/src/s{i}', '')
    rules = ''.join(f'out/t{i}: src/s{i}\n\ttouch $@\n' for i in range(n))
    write(f'{d}/Makefile',
          'all:' + ''.join(f' out/t{i}' for i in range(n)) + '\n' + rules)
    write(f'{d}/build.ninja', 'rule touch\n  command = touch $out\n' +
          ''.join(f'build out/t{i}: touch src/s{i}\n' for i in range(n)) +
          'default' + ''.join(f' out/t{i}' for i in range(n)) + '\n')


def pattern(d, n):
    os.makedirs(f'{d}/out')
    for i in range(n):
        write(f'{d}/src/t{i}.c', '')
        write(f'{d}/src/t{i}.h', '')
        write(f'{d}/dep/t{i}.d',
              f'out/t{i}.o: src/t{i}.c src/t{i}.h\n\nsrc/t{i}.h:\n')
    write(f'{d}/Makefile',
          'objs :=' + ''.join(f' out/t{i}.o' for i in range(n)) + '\n'
          'all: $(objs)\n'
          'out/%.o: src/%.c\n\ttouch $@\n'
          '-include $(patsubst out/%.o,dep/%.d,$(objs))\n')
    write(f'{d}/build.ninja', 'rule touch\n  command = touch $out\n' +
          ''.join(f'build out/t{i}.o: touch src/t{i}.c | src/t{i}.h\n'
                  for i in range(n)) +
          'default' + ''.join(f' out/t{i}.o' for i in range(n)) + '\n')


def builtin(d, n):
    names = [f'src/d{i // 100}/f{i}' for i in range(n)]
    for name in names:
        write(f'{d}/{name}.c', '')
    write(f'{d}/Makefile',
          'objects :=' + ''.join(f' {x}.o' for x in names) + '\n'
          'prog: $(objects)\n\t@touch $@\n'
          '%.o: %.c\n\t@cp $< $@\n')
    write(f'{d}/build.ninja',
          'rule copy\n  command = cp $in $out\n'
          'rule stamp\n  command = touch $out\n' +
          ''.join(f'build {x}.o: copy {x}.c\n' for x in names) +
          'build prog: stamp' + ''.join(f' {x}.o' for x in names) + '\n')


SHAPES = {'explicit': explicit, 'pattern': pattern, 'builtin': builtin}


def run(command, cwd):
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def timed(command, cwd):
    start = time.perf_counter()
    run(command, cwd)
    return time.perf_counter() - start


def instructions(command, cwd):
    out = subprocess.run(['valgrind', '--tool=callgrind',
                          '--callgrind-out-file=/dev/null'] + command,
                         cwd=cwd, capture_output=True, text=True)
    for line in out.stderr.splitlines():
        if 'refs:' in line:
            return int(line.split()[-1].replace(',', ''))
    return 0


def peak_kb(command, cwd):
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execvp(command[0], command)
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_maxrss


def measure(program, shape, n, runs, callgrind):
    d = tempfile.mkdtemp(prefix='zuvnoop-')
    try:
        SHAPES[shape](d, n)
        run([program, '-s', '-j2'], d)
        run(['ninja'], d)
        make_times, ninja_times = [], []
        for _ in range(runs):
            make_times.append(timed([program, '-s'], d))
            ninja_times.append(timed(['ninja'], d))
        row = {'make': statistics.median(make_times),
               'ninja': statistics.median(ninja_times)}
        if callgrind:
            row['make_ir'] = instructions([program, '-s'], d)
            row['ninja_ir'] = instructions(['ninja'], d)
        return row
    finally:
        shutil.rmtree(d)


def memory_per_target(program, sizes):
    peaks = []
    for n in sizes:
        d = tempfile.mkdtemp(prefix='zuvnoop-')
        try:
            explicit(d, n)
            run([program, '-s', '-j2'], d)
            peaks.append(peak_kb([program, '-s'], d))
        finally:
            shutil.rmtree(d)
    (n1, k1), (n2, k2) = zip(sizes, peaks)
    return peaks, (k2 - k1) * 1024.0 / (n2 - n1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', default='build/release/zuvmake')
    parser.add_argument('--runs', type=int, default=7)
    parser.add_argument('--sizes', default='1000,10000')
    parser.add_argument('--shapes', default='explicit,pattern,builtin')
    parser.add_argument('--callgrind', action='store_true')
    parser.add_argument('--memory', action='store_true')
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if shutil.which('ninja') is None:
        sys.exit('ninja is not installed (Debian package ninja-build)')
    print('%-16s %9s %9s %8s %14s %14s %8s' %
          ('shape / N', 'zuvmake', 'ninja', 'ratio', 'zuvmake Ir', 'ninja Ir',
           'Ir ratio'))
    for shape in args.shapes.split(','):
        for n in (int(x) for x in args.sizes.split(',')):
            r = measure(program, shape, n, args.runs, args.callgrind)
            ir = ('%14d %14d %7.2fx' % (r['make_ir'], r['ninja_ir'],
                                        r['make_ir'] / r['ninja_ir'])
                  if args.callgrind else '')
            print('%-16s %8.3fs %8.3fs %7.2fx %s' %
                  ('%s %d' % (shape, n), r['make'], r['ninja'],
                   r['make'] / r['ninja'], ir))
    if args.memory:
        sizes = (10000, 100000)
        peaks, per_target = memory_per_target(program, sizes)
        print('peak memory, explicit shape: %d KB at %d, %d KB at %d; '
              '%.0f bytes per target' % (peaks[0], sizes[0], peaks[1],
                                         sizes[1], per_target))


if __name__ == '__main__':
    main()
