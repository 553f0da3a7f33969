#!/bin/sh
# A simple mutation loop, the fallback to the libFuzzer target: runs the
# sanitizer build of the program on random mutations of the makefiles of
# the scenario tests (tests/scenarios/*.scn) and reports every run that
# crashed (a signal, a sanitizer report, the crash handler's message, or a
# status other than 0, 1 and 2) or hung (past the time limit).
#
# Usage: tests/fuzz/mutate_run.sh [PROGRAM] [COUNT] [SEED]
#   PROGRAM  a sanitizer build of zuvmake (default: build/fuzz/zuvmake)
#   COUNT    how many mutated makefiles to run (default: 2000)
#   SEED     seed of the random choices (default: from the clock); the same
#            seed gives the same makefiles
#        tests/fuzz/mutate_run.sh --seeds DIRECTORY
#   writes the scenario makefiles into DIRECTORY as the seed corpus of the
#   libFuzzer target (each read both ways: as a file and as --eval text)
# Environment: MUTATE_TIMEOUT (seconds per run, default 10), MUTATE_KEEP
# (directory for the findings, default a new one under /tmp).
#
# Each run happens in a fresh directory with the case's other files beside
# the mutated makefile, with -n so that recipes are only printed.  Lines
# that run anyway ($(shell), "!=", recursive make lines) run as the user
# "nobody" when this script runs as root.  Runs are one at a time.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --seeds ]; then
  [ -n "${2:-}" ] || { echo "usage: $0 --seeds DIRECTORY" >&2; exit 2; }
  mkdir -p "$2"
  set -- seeds - 0 0 "$2"
else
  program=${1:-build/fuzz/zuvmake}
  case $program in /*) ;; *) program=$(pwd)/$program ;; esac
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
  keep=${MUTATE_KEEP:-$(mktemp -d /tmp/zuv_mutate_XXXXXX)}
  set -- run "$program" "${2:-2000}" "${3:-$(date +%s)}" "$keep"
fi

exec python3 - "$@" "$here/../scenarios" "${MUTATE_TIMEOUT:-10}" <<'PYTHON'
import glob, os, random, shlex, shutil, signal, subprocess, sys, tempfile

mode, program, count, seed, keep, scenarios, limit = sys.argv[1:8]
count, seed, limit = int(count), int(seed), float(limit)
rng = random.Random(seed)

# ---- the cases: main makefile, other files, arguments, environment ----

def parse_cases():
    cases = []
    for path in sorted(glob.glob(os.path.join(scenarios, '*.scn'))):
        case, section, text = None, None, []
        def close_section():
            if case is None or section is None:
                return
            body = b'\n'.join(text).rstrip(b'\n') + b'\n'
            words = section.split()
            if words[1] == b'makefile':
                named = len(words) > 2 and b'=' not in words[2] and words[2] != b'noeol'
                name = words[2].decode() if named else 'Makefile'
                if 'makefile' not in case:
                    case['makefile'] = (name, body)
            elif words[1] == b'file' and not words[2].endswith(b'/'):
                case['files'].append((words[2].decode(), body))
        for line in open(path, 'rb').read().split(b'\n'):
            if line.startswith(b'###') or line.startswith(b'---'):
                close_section()
                section, text = None, []
                if line.startswith(b'###'):
                    if case and 'makefile' in case:
                        cases.append(case)
                    case = {'files': [], 'args': [], 'env': []}
                elif case is not None:
                    if line.startswith(b'--- args:'):
                        case['args'].append(line[9:].decode(errors='replace'))
                    elif line.startswith(b'--- env:'):
                        case['env'].append(line[8:].decode(errors='replace'))
                    elif line.startswith(b'--- then'):
                        close_section()
                        cases.append(case) if 'makefile' in case else None
                        case = None
                    elif line.startswith(b'--- makefile') or line.startswith(b'--- file '):
                        section = line
                continue
            if section is not None:
                if line.startswith(b'\\---') or line.startswith(b'\\###'):
                    line = line[1:]
                text.append(line)
        close_section()
        if case and 'makefile' in case:
            cases.append(case)
    return cases

# ---- mutations ----

TOKENS = [b'$(', b')', b'${', b'}', b'$', b'$$', b':', b'::', b'=', b':=',
          b'::=', b'+=', b'?=', b'!=', b'\\\n', b'\\', b'\n', b'\t', b'#',
          b';', b'%', b',', b' ', b'define x\n', b'define ', b'endef\n',
          b'endef', b'ifeq (', b'ifneq ', b'ifdef ', b'ifndef ', b'else\n',
          b'else ', b'endif\n', b'include ', b'-include ', b'sinclude ',
          b'override ', b'export ', b'unexport ', b'undefine ', b'private ',
          b'vpath ', b'$(eval ', b'$(call ', b'$(foreach x,', b'$(if ',
          b'$(info ', b'$(error ', b'$(value ', b'$(x:a=b)', b'$(x:%=%.o)',
          b'.POSIX:\n', b'.RECIPEPREFIX = >\n', b'.SECONDEXPANSION:\n',
          b'$$@', b'$(@D)', b'MAKEFLAGS += ', b'\x00', b'\xef\xbb\xbf',
          b'x = $(x)\n', b'a.o: b.c\n', b'%.o: %.c\n']
MAX_SIZE = 1 << 16

def pick_range(data):
    if not data:
        return 0, 0
    start = rng.randrange(len(data))
    return start, min(len(data), start + rng.randint(1, 32))

def mutate_once(data, other):
    op = rng.randrange(10)
    pos = rng.randint(0, len(data))
    if op == 0 and data:
        i = rng.randrange(len(data))
        return data[:i] + bytes([rng.randrange(256)]) + data[i + 1:]
    if op in (1, 2):
        return data[:pos] + rng.choice(TOKENS) + data[pos:]
    if op == 3:
        a, b = pick_range(data)
        return data[:a] + data[b:]
    if op == 4:
        a, b = pick_range(data)
        return data[:pos] + data[a:b] + data[pos:]
    if op == 5:
        lines = other.split(b'\n')
        return data[:pos] + rng.choice(lines) + b'\n' + data[pos:]
    if op == 6:  # a long run of one piece: huge lines, deep nesting
        a, b = pick_range(data)
        piece = data[a:b] or rng.choice(TOKENS)
        times = rng.randint(2, max(2, min(2000, MAX_SIZE // (4 * len(piece)))))
        return data[:pos] + piece * times + data[pos:]
    if op == 7:
        return data[:pos] + bytes(rng.randrange(256) for _ in range(rng.randint(1, 64))) + data[pos:]
    if op == 8:
        lines = data.split(b'\n')
        i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
        return b'\n'.join(lines)
    return data[:pos]

def mutate(data, other):
    for _ in range(rng.randint(1, 4)):
        data = mutate_once(data, other)
    return data[:MAX_SIZE]

# ---- running ----

EXTRA = ['--warn-undefined-variables', '-e', '-r', '-R', '-k', '-p', '-B',
         '--eval=x=1']

def as_nobody():
    if os.geteuid() != 0 or not shutil.which('setpriv'):
        return []
    return ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups']

def environment(case, home):
    env = {'PATH': '/usr/local/bin:/usr/bin:/bin', 'HOME': home,
           'TMPDIR': home,
           'ASAN_OPTIONS': 'detect_leaks=0:allocator_may_return_null=1:exitcode=86',
           'UBSAN_OPTIONS': 'halt_on_error=1:print_stacktrace=1:exitcode=87'}
    for line in case['env'][:1]:
        for word in shlex.split(line):
            name, _, value = word.partition('=')
            env[name] = value.replace('{tmp}', home)
    return env

def arguments(case, name):
    args = ['-n', '-f', name]
    if case['args'] and rng.random() < 0.5:
        try:
            args += shlex.split(rng.choice(case['args']))
        except ValueError:
            pass
    if rng.random() < 0.3:
        args.append(rng.choice(EXTRA))
    return args

MARKS = [b'AddressSanitizer', b'runtime error:', b'LeakSanitizer',
         b'Interrupt/Exception caught', b'Sanitizer']

def run_one(number, case, data):
    work = tempfile.mkdtemp(prefix='zuv_mut_')
    os.chmod(work, 0o777)
    for path, body in case['files']:
        full = os.path.join(work, path)
        os.makedirs(os.path.dirname(full), mode=0o777, exist_ok=True)
        with open(full, 'wb') as f:
            f.write(body)
    name = case['makefile'][0]
    with open(os.path.join(work, name), 'wb') as f:
        f.write(data)
    for root, dirs, files in os.walk(work):
        for d in dirs:
            os.chmod(os.path.join(root, d), 0o777)
    args = arguments(case, name)
    command = as_nobody() + [program] + args
    process = subprocess.Popen(command, cwd=work, env=environment(case, work),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = process.communicate(timeout=limit)
        verdict = None
        status = process.returncode
        if status not in (0, 1, 2) or any(m in err for m in MARKS):
            verdict = 'crash'
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        _, err = process.communicate()
        status, verdict = 'timeout', 'hang'
    if verdict:
        target = os.path.join(keep, '%s-%05d' % (verdict, number))
        os.makedirs(target)
        with open(os.path.join(target, name), 'wb') as f:
            f.write(data)
        for path, body in case['files']:
            full = os.path.join(target, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as f:
                f.write(body)
        with open(os.path.join(target, 'report.txt'), 'wb') as f:
            f.write(('command: %s\nstatus: %s\n' % (shlex.join(args), status)).encode())
            f.write(err[-20000:])
    shutil.rmtree(work, ignore_errors=True)
    return verdict, status

cases = parse_cases()
if mode == 'seeds':
    # The first byte of a libFuzzer input says how to read the rest.
    for number, case in enumerate(cases):
        for how in (0, 1):
            with open(os.path.join(keep, 'scenario-%04d-%d' % (number, how)), 'wb') as f:
                f.write(bytes([how]) + case['makefile'][1])
    print('%d seeds written to %s' % (2 * len(cases), keep))
    sys.exit(0)
texts = [c['makefile'][1] for c in cases]
statuses, findings = {}, []
for number in range(count):
    case = rng.choice(cases)
    data = mutate(case['makefile'][1], rng.choice(texts))
    verdict, status = run_one(number, case, data)
    statuses[status] = statuses.get(status, 0) + 1
    if verdict:
        findings.append('%s-%05d (status %s)' % (verdict, number, status))
        print('finding:', findings[-1], flush=True)

print('seed %d: %d runs over %d cases; statuses %s' %
      (seed, count, len(cases),
       ', '.join('%s: %d' % (k, v) for k, v in sorted(statuses.items(), key=str))))
print('%d findings%s' % (len(findings), ', kept in ' + keep if findings else ''))
if not findings:
    shutil.rmtree(keep, ignore_errors=True)
sys.exit(1 if findings else 0)
PYTHON
