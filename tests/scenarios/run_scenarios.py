#!/usr/bin/env python3
"""Black-box scenario runner: runs the real program on cases kept as data.

Usage: run_scenarios.py [options] BINARY FILE.scn...

Each case runs in a fresh temporary directory with a clean environment and
is removed afterwards.  Failures print what differed; the last line is a
summary such as "scenarios: 12 passed, 1 failed, 0 skipped".  The exit
status is 0 when nothing failed, 1 otherwise.

Options:
  --host TRIPLE   the host name the program reports ("Built for"); the
                  value of {host}.  Default: "Windows32" for the Windows
                  program, else the host this script runs on.
  --system KIND   "posix" or "windows": which host's cases and sections
                  apply.  Default: "windows" for a Windows executable.
  --filter TEXT   run only the cases whose name contains TEXT.
  --keep          keep the directories of failed cases and print them.
  --timeout SECS  default time limit of one run (20; 60 under wine).
  --jobs N, -j N  run N cases at once (default 1; 3 under wine).
  -v, --verbose   print every case's name and result.

FILE FORMAT
===========

Lines before the first case are comments.  A case starts with a line
"### name".  Lines between it and its first section are a description and
are ignored (so are those after "--- then").  A section starts with a line "--- keyword ...".  Sections that
hold text (the lines up to the next "---" or "###" line) are written without
a colon; one-line settings carry a colon:

  ### a plain rule
  --- makefile
  all:
  <TAB>@echo hi
  --- args: -s all
  --- stdout
  hi
  --- status: 0

Text is literal, byte for byte: recipe lines begin with a real TAB character
(there is no escape for it; keep the .scn files' tabs when editing, the
.editorconfig beside them says so).  Trailing empty lines of a text section
are dropped, since they separate cases; end a section with "--- end" to keep
them.  A text line that must begin with "---" or "###" is written with a
backslash in front ("\\---"); the backslash is dropped.  Every text ends
with a newline unless its header says "noeol".

Set-up (done before the program runs, in the order written):
  --- makefile [NAME] [opts]  a makefile, named "Makefile" unless NAME given
  --- file PATH [opts]        a file with the following text; a PATH that
                              ends in "/" is a directory (no text)
      opts: mtime=T  the file's time; T is seconds relative to the start of
                     the step ("-60", "+5", "0", "-0.5") or absolute: "@N"
                     seconds since 1970, or "2020-01-31T12:00:00" (UTC)
            mode=755 permission bits in octal;  noeol  no final newline
  --- touch: [mtime=T] PATH...  set times (creates missing files, empty)
  --- symlink: PATH -> TARGET
  --- remove: PATH...           delete files or directories
  --- tool: PATH...             (Windows program only) copies the test tools
                                program there; started as NAME.exe it
                                prints "NAME:" and its arguments in brackets
  PATHs are relative to the case directory; "~/x" is in the home directory.

The run:
  --- args: -s all     arguments, split like a POSIX shell line (shlex);
                       several args lines run the program once for each,
                       with the same checks (a table of cases)
  --- argv0: NAME      the program's first argument (default: its full path)
  --- env: A=1 B=      added to the environment (shlex split)
  --- unset: NAME...   removed from the environment
  --- cwd: sub         run in this subdirectory of the case directory
  --- stdin [noeol]    text on standard input (default: empty, /dev/null)
  --- stdout-to: PATH  standard output goes to this file (e.g. /dev/full)
  --- timeout: SECS    time limit; a run past it is killed and fails
  --- limit: data=N    resource limits of the run (here the data segment,
                       in bytes); only the native program without
                       sanitizers can run under them, elsewhere the case
                       is skipped

The environment holds only PATH (/usr/local/bin:/usr/bin:/bin), HOME (an
empty directory of the case), TMPDIR (another one), the sanitizer settings
ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS when this script has them, and
the case's own entries: nothing like MAKEFLAGS or MAKELEVEL leaks in.

Checks (a check that is absent is not made, except the status, 0 by default):
  --- stdout / --- stderr        the whole text, exactly
  --- stdout~ / --- stderr~      line by line: each line is literal except
                                 for {{REGEX}} parts; a line "..." matches
                                 any number of lines (none included)
  --- status: N                  exit status; also "any" or "nonzero"
  --- exists: PATH...            exist afterwards ("dir/": a directory)
  --- absent: PATH...            do not exist afterwards
  --- contents PATH / contents~  the file's text afterwards
  --- changed: PATH...           exist, and their time differs from before
  --- unchanged: PATH...         exist, and their time is as before the run
  --- blocks: REGEX              the lines of standard output that REGEX
                                 matches belong to the block its first group
                                 names; each block's lines stand together
  --- jobs-at-once: PATH <= N    PATH holds the lines "start NAME" and "end
                                 NAME" that jobs append as they begin and
                                 end (one of each per NAME, start first);
                                 the most jobs between their two lines at
                                 one time is at most N ("== N": exactly)
A sanitizer report on standard error always fails the case.

Host markers: "--- host: posix" (or "windows") makes the whole case run only
on that host; the summary counts the others as "for the other host".  Any
other section may begin with a host word, "--- windows stderr~" or
"--- posix status: 127": it is ignored on the other host, and on its own host
it replaces the unmarked sections of the same kind in its step (the same
file or makefile name for "file", "makefile" and "contents"; "stdout" and
"stdout~" count as one kind), wherever they stand:

  --- stderr
  {make}: *** No rule to make target 'x'.  Stop.
  --- posix args: -f a:b
  --- windows args: -f a;b

More steps: "--- then" starts another run in the same directory, with its
own set-up, settings and checks (nothing carries over but the files).
"--- skip: reason" skips the case.

Placeholders, replaced in args, argv0, env, paths and expected texts (never
in makefiles, files or stdin): {tmp} the case directory (the run's working
directory unless "cwd" says otherwise), {home} the home directory, {bin}
the program's full path, {make} the program name as messages print it
("zuvmake"), {host} the host name given by --host, {path} the PATH the
program gets, {helpers} the directory of the small helper programs beside
this script (tests/scenarios/helpers; for POSIX cases).

The Windows program (a file starting with "MZ") runs under wine: see
wine_host.py.  There {tmp} and {home} are the Windows names with forward
slashes ("C:/zuvscn-1/.../work"), {tmp\} and {home\} the same with
backslashes, {bin} the value of $(MAKE) ("C:/zuvscn-1/bin/zuvmake"), and
carriage returns before line ends are dropped from the outputs and from
the files that "contents" reads.
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timezone

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
from process_groups import default_signals, kill_session  # noqa: E402

DEFAULT_PATH = "/usr/local/bin:/usr/bin:/bin"
SANITIZER_VARIABLES = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
SANITIZER_REPORT = re.compile(
    r"^(==\d+==ERROR: \w+Sanitizer|SUMMARY: \w+Sanitizer|.*: runtime error: )",
    re.M)

TEXT_SECTIONS = {"makefile", "file", "stdin", "stdout", "stdout~", "stderr",
                 "stderr~", "contents", "contents~"}
LINE_SECTIONS = {"blocks", "jobs-at-once", "args", "argv0", "env", "unset", "cwd", "status", "exists",
                 "absent", "changed", "unchanged", "stdout-to", "timeout",
                 "skip", "then", "end", "touch", "symlink", "remove", "host",
                 "tool", "limit"}
HEADER = re.compile(r"^--- (?:(posix|windows) )?([a-z][a-z0-9-]*~?)(:?)"
                    r"(?:[ \t]+(.*?))?[ \t]*$")
HOST_KINDS = ("posix", "windows")
PLACEHOLDER = re.compile(r"\{(tmp\\?|home\\?|bin|make|host|path|helpers)\}")
HELPERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "helpers")


class scenario_error(Exception):
    """A fault in a .scn file, reported with its location."""


class section:
    def __init__(self, keyword, argument, line_number, host=None):
        self.keyword = keyword
        self.host = host       # "posix"/"windows" when only for that host
        self.argument = argument
        self.line_number = line_number
        self.lines = []
        self.keep_blank = False

    def words(self):
        try:
            return shlex.split(self.argument)
        except ValueError as problem:
            raise scenario_error(f"line {self.line_number}: {problem}")

    def text(self):
        lines = self.lines
        if not self.keep_blank:
            while lines and lines[-1] == "":
                lines = lines[:-1]
        if not lines:
            return ""
        noeol = "noeol" in self.words()
        return "\n".join(lines) + ("" if noeol else "\n")


class step:
    def __init__(self):
        self.setup = []        # text or line sections, in order
        self.arg_lines = []    # one run for each; none means one run
        self.argv0 = None
        self.env = {}
        self.unset = []
        self.cwd = None
        self.stdin = None
        self.stdout_to = None
        self.timeout = None
        self.limits = {}       # resource.RLIMIT_* -> bytes
        self.status = "0"
        self.outputs = {}      # "stdout"/"stderr" -> (text, regex flag)
        self.path_checks = []  # (keyword, [paths])
        self.contents = []     # (path, text, regex flag)
        self.blocks = None     # compiled REGEX of "blocks"
        self.jobs_checks = []  # (PATH, "<=" or "==", N) of "jobs-at-once"


class case:
    def __init__(self, name, file_name, line_number):
        self.name = name
        self.file_name = file_name
        self.line_number = line_number
        self.steps = [step()]
        self.skip = None
        self.host = None       # set when the whole case is for one host

    def title(self):
        return f"{os.path.basename(self.file_name)}:{self.line_number}: {self.name}"


# ---------------------------------------------------------------- parsing

def read_sections(path):
    """Splits a .scn file into (case name, line, [section]) groups."""
    groups = []
    current = None
    describing = False   # free text is allowed after "###" and "--- then"
    with open(path, encoding="utf-8", errors="surrogateescape") as stream:
        text = stream.read()
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("### "):
            groups.append((line[4:].strip(), number, []))
            current = None
            describing = True
            continue
        header = HEADER.match(line) if line.startswith("--- ") else None
        if header:
            host, keyword = header.group(1), header.group(2)
            if keyword not in TEXT_SECTIONS and keyword not in LINE_SECTIONS:
                raise scenario_error(f"{path}:{number}: unknown section '{keyword}'")
            if not groups:
                raise scenario_error(f"{path}:{number}: section before the first case")
            if host and keyword in ("end", "then", "host", "skip"):
                raise scenario_error(f"{path}:{number}: '{keyword}' cannot be for one host")
            if keyword == "end":
                if current is None or current.keyword not in TEXT_SECTIONS:
                    raise scenario_error(f"{path}:{number}: 'end' outside a text section")
                current.keep_blank = True
                current = None
                describing = False
                continue
            current = section(keyword, header.group(4) or "", number, host)
            groups[-1][2].append(current)
            describing = keyword == "then"
            if describing:
                current = None
            continue
        if line.startswith("\\---") or line.startswith("\\###"):
            line = line[1:]
        if current is None:
            if line.strip() and groups and not describing:
                raise scenario_error(f"{path}:{number}: text after '--- end'")
            continue
        if current.keyword in LINE_SECTIONS:
            if line.strip():
                raise scenario_error(f"{path}:{number}: text after '--- {current.keyword}:'")
            continue
        current.lines.append(line)
    return groups


def section_key(item):
    """What a section sets: one marked for the running host replaces the
    unmarked sections with the same key in its step."""
    key = item.keyword.rstrip("~")
    if key in ("makefile", "file", "contents"):
        try:
            paths = [w for w in item.words() if "=" not in w and w != "noeol"]
        except scenario_error:
            paths = []
        default = ["Makefile"] if key == "makefile" else []
        return ("file" if key == "makefile" else key, tuple(paths or default))
    return key


def for_host(sections, host_kind):
    """The sections that apply on HOST_KIND: those of the other host go, and
    so do unmarked ones that a section for this host replaces."""
    chosen = []
    step_sections = []

    def close_step():
        replaced = {section_key(item) for item in step_sections
                    if item.host == host_kind}
        chosen.extend(item for item in step_sections
                      if item.host == host_kind or
                      (item.host is None and section_key(item) not in replaced))

    for item in sections:
        if item.keyword == "then":
            close_step()
            step_sections = []
            chosen.append(item)
        else:
            step_sections.append(item)
    close_step()
    return chosen


def build_case(path, name, line_number, sections, host_kind):
    result = case(name, path, line_number)
    for item in for_host(sections, host_kind):
        try:
            add_section(result, item)
        except scenario_error as problem:
            raise scenario_error(f"{path}:{problem}")
    return result


def add_section(result, item):
    current = result.steps[-1]
    key = item.keyword
    where = f"{item.line_number}"
    if key in ("makefile", "file", "touch", "symlink", "remove", "tool"):
        current.setup.append(item)
    elif key == "then":
        result.steps.append(step())
    elif key == "skip":
        result.skip = item.argument or "skipped"
    elif key == "host":
        if item.argument not in HOST_KINDS:
            raise scenario_error(f"{where}: host must be one of {', '.join(HOST_KINDS)}")
        result.host = item.argument
    elif key == "args":
        current.arg_lines.append(item.words())
    elif key == "argv0":
        current.argv0 = item.argument
    elif key == "env":
        for word in item.words():
            name, equals, value = word.partition("=")
            if not equals or not name:
                raise scenario_error(f"{where}: env entry '{word}' is not NAME=VALUE")
            current.env[name] = value
    elif key == "unset":
        current.unset += item.words()
    elif key == "cwd":
        current.cwd = item.argument
    elif key == "stdin":
        current.stdin = item.text()
    elif key == "stdout-to":
        current.stdout_to = item.argument
    elif key == "timeout":
        current.timeout = float(item.argument)
    elif key == "limit":
        for word in item.words():
            name, equals, value = word.partition("=")
            if name != "data" or not value.isdigit():
                raise scenario_error(f"{where}: limit '{word}' is not data=BYTES")
            current.limits[resource.RLIMIT_DATA] = int(value)
    elif key == "status":
        if not re.fullmatch(r"\d+|any|nonzero", item.argument):
            raise scenario_error(f"{where}: bad status '{item.argument}'")
        current.status = item.argument
    elif key in ("stdout", "stdout~", "stderr", "stderr~"):
        current.outputs[key.rstrip("~")] = (item.text(), key.endswith("~"))
    elif key == "blocks":
        try:
            current.blocks = re.compile(item.argument)
        except re.error as problem:
            raise scenario_error(f"{where}: bad blocks pattern: {problem}")
    elif key == "jobs-at-once":
        match = re.fullmatch(r"(\S+)\s+(<=|==)\s+(\d+)", item.argument or "")
        if not match:
            raise scenario_error(f"{where}: expected 'PATH <= N' or 'PATH == N'")
        current.jobs_checks.append(
            (match.group(1), match.group(2), int(match.group(3))))
    elif key in ("exists", "absent", "changed", "unchanged"):
        current.path_checks.append((key, item.words()))
    elif key in ("contents", "contents~"):
        words = [w for w in item.words() if w != "noeol"]
        if len(words) != 1:
            raise scenario_error(f"{where}: 'contents' needs one path")
        current.contents.append((words[0], item.text(), key.endswith("~")))


def load_cases(path, host_kind):
    cases = []
    seen = set()
    for name, line_number, sections in read_sections(path):
        if name in seen:
            raise scenario_error(f"{path}:{line_number}: case '{name}' appears twice")
        seen.add(name)
        cases.append(build_case(path, name, line_number, sections, host_kind))
    return cases


# ------------------------------------------------------------- matching

def substitute(text, values, regex=False):
    def replace(match):
        value = values.get(match.group(1))
        if value is None:
            raise scenario_error(f"{match.group(0)} has no value for this host")
        return re.escape(value) if regex else value
    return PLACEHOLDER.sub(replace, text)


def line_pattern(line, values):
    """Turns an expected line into a regex: literal text, {{REGEX}} parts."""
    pieces = re.split(r"\{\{(.*?)\}\}", line)
    pattern = ""
    for index, piece in enumerate(pieces):
        if index % 2:
            pattern += f"(?:{piece})"
        else:
            pattern += re.escape(substitute(piece, values))
    return re.compile(pattern)


def lines_match(expected, actual, values):
    """Matches actual text against the lines of a "~" section."""
    patterns = [None if line == "..." else line_pattern(line, values)
                for line in expected.split("\n")]
    subjects = actual.split("\n")
    positions = {0}          # subject lines that the next pattern may start at
    for pattern in patterns:
        if pattern is None:
            reached = set(range(min(positions), len(subjects) + 1))
        else:
            reached = {j + 1 for j in positions
                       if j < len(subjects) and pattern.fullmatch(subjects[j])}
        if not reached:
            return False
        positions = reached
    return len(subjects) in positions


def show_difference(label, expected, actual, regex):
    out = [f"  {label} differs" + (" (line patterns)" if regex else "") + ":"]
    if regex:
        out.append("  expected patterns:")
        out += ["    | " + line for line in expected.split("\n")]
        out.append("  actual:")
        out += ["    | " + line for line in actual.split("\n")]
    else:
        diff = difflib.unified_diff(expected.split("\n"), actual.split("\n"),
                                    "expected", "actual", lineterm="", n=2)
        out += ["    " + line for line in diff]
        if expected.rstrip("\n") == actual.rstrip("\n"):
            out.append(f"    (only the final newlines differ: expected "
                       f"{len(expected) - len(expected.rstrip(chr(10)))}, "
                       f"got {len(actual) - len(actual.rstrip(chr(10)))})")
    return out


# ------------------------------------------------------------ running

def parse_time(text, now_ns, where):
    try:
        if text.startswith("@"):
            return int(float(text[1:]) * 1e9)
        if re.fullmatch(r"[+-]?\d+(\.\d*)?", text):
            return now_ns + int(float(text) * 1e9)
        moment = datetime.fromisoformat(text)
        if moment.tzinfo is None:
            moment = moment.replace(tzinfo=timezone.utc)
        return int(moment.timestamp() * 1e9)
    except ValueError:
        raise scenario_error(f"{where}: bad time '{text}'")


def program_name(binary):
    name = os.path.basename(binary)
    return name[:-4] if name.endswith(".exe") else name


class native_runner:
    """Runs the program of this host directly."""
    system = "posix"
    case_parent = None   # the system's temporary directory

    def __init__(self, binary, host):
        self.binary = binary
        self.host = host

    def values(self, box):
        return {"tmp": box.work, "tmp\\": box.work, "home": box.home,
                "home\\": box.home, "bin": self.binary,
                "make": program_name(self.binary), "host": self.host,
                "path": DEFAULT_PATH, "helpers": HELPERS}

    def default_argv0(self):
        return self.binary

    def base_environment(self, box):
        env = {"PATH": DEFAULT_PATH, "HOME": box.home, "TMPDIR": box.tmp}
        for name in SANITIZER_VARIABLES:
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def install_tool(self, path):
        raise scenario_error("'tool' is for the Windows program only")

    def can_limit(self):
        """Resource limits need a build without AddressSanitizer, whose
        shadow memory no data limit leaves room for."""
        with open(self.binary, "rb") as program:
            return b"__asan_init" not in program.read()

    def run(self, box, argv, cwd, env, stdin_bytes, stdout_path, timeout,
            limits=None):
        stdout_file = open(stdout_path, "wb") if stdout_path else None

        def prepare_child():
            # A runner started in the background may ignore SIGINT; the
            # program starts as it would from a terminal.
            default_signals()
            for kind, value in (limits or {}).items():
                resource.setrlimit(kind, (value, value))

        process = subprocess.Popen(
            argv, executable=self.binary, cwd=cwd, env=env,
            stdin=subprocess.PIPE if stdin_bytes is not None else subprocess.DEVNULL,
            stdout=stdout_file or subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True, preexec_fn=prepare_child)
        try:
            out, err = process.communicate(stdin_bytes, timeout=timeout)
            status = process.returncode
        except subprocess.TimeoutExpired:
            kill_session(process.pid)
            try:
                out, err = process.communicate(timeout=5)
            except subprocess.TimeoutExpired:
                out, err = b"", b"(output lost: a process outside the group kept it open)"
            status = None
        finally:
            if stdout_file:
                stdout_file.close()
        # Recipes may leave children behind in the program's own group.
        kill_session(process.pid)
        return status, out or b"", err or b""

    def close(self):
        pass


class sandbox:
    """The directories of one case: work (= {tmp}), home and tmp."""

    def __init__(self, runner):
        self.root = tempfile.mkdtemp(prefix="zuvscn-", dir=runner.case_parent)
        self.work = os.path.realpath(os.path.join(self.root, "work"))
        self.home = os.path.realpath(os.path.join(self.root, "home"))
        self.tmp = os.path.join(self.root, "tmp")
        for directory in (self.work, self.home, self.tmp):
            os.mkdir(directory)
        # The names as the program sees them, and as this script does.
        self.values = runner.values(self)
        self.local_values = dict(self.values, tmp=self.work, home=self.home)
        self.local_values["tmp\\"] = self.work
        self.local_values["home\\"] = self.home

    def path(self, name):
        name = substitute(name, self.local_values)
        if name.startswith("~/"):
            return os.path.join(self.home, name[2:])
        if os.path.isabs(name):
            return name
        return os.path.join(self.work, name)

    def remove(self):
        # Recipes may leave read-only directories behind.
        for directory, subdirectories, _ in os.walk(self.root):
            for name in subdirectories:
                path = os.path.join(directory, name)
                if not os.path.islink(path):
                    os.chmod(path, 0o700)
        shutil.rmtree(self.root, ignore_errors=True)


def set_time(path, option_words, now_ns, where):
    for word in option_words:
        if word.startswith("mtime="):
            moment = parse_time(word[6:], now_ns, where)
            os.utime(path, ns=(moment, moment), follow_symlinks=False)


def apply_setup(item, box, now_ns, runner):
    where = f"line {item.line_number}"
    words = item.words()
    paths = [w for w in words if "=" not in w and w != "noeol"]
    options = [w for w in words if "=" in w]
    if item.keyword == "makefile":
        paths = paths or ["Makefile"]
    if item.keyword in ("makefile", "file"):
        if len(paths) != 1:
            raise scenario_error(f"{where}: '{item.keyword}' needs one path")
        target = box.path(paths[0])
        if paths[0].endswith("/"):
            os.makedirs(target, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as stream:
                stream.write(item.text().encode("utf-8", "surrogateescape"))
        for word in options:
            if word.startswith("mode="):
                os.chmod(target, int(word[5:], 8))
        set_time(target, options, now_ns, where)
    elif item.keyword == "touch":
        for name in paths:
            target = box.path(name)
            if not os.path.lexists(target):
                os.makedirs(os.path.dirname(target), exist_ok=True)
                open(target, "wb").close()
            set_time(target, options or ["mtime=0"], now_ns, where)
    elif item.keyword == "symlink":
        link, arrow, destination = item.argument.partition(" -> ")
        if not arrow:
            raise scenario_error(f"{where}: symlink needs 'PATH -> TARGET'")
        target = box.path(link.strip())
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.symlink(substitute(destination.strip(), box.local_values), target)
    elif item.keyword == "remove":
        for name in paths:
            target = box.path(name)
            if os.path.isdir(target) and not os.path.islink(target):
                shutil.rmtree(target)
            elif os.path.lexists(target):
                os.unlink(target)
    elif item.keyword == "tool":
        for name in paths:
            target = box.path(name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            runner.install_tool(target)


def environment(current, box, runner):
    env = runner.base_environment(box)
    for name, value in current.env.items():
        env[name] = substitute(value, box.values)
    for name in current.unset:
        env.pop(name, None)
    return env


def run_program(current, args, box, runner, default_timeout):
    """Runs the program once; returns (status or None on time-out, stdout,
    stderr)."""
    first = runner.default_argv0() if current.argv0 is None else current.argv0
    argv = [substitute(first, box.values)]
    argv += [substitute(word, box.values) for word in args]
    cwd = box.path(current.cwd) if current.cwd else box.work
    stdout_path = box.path(current.stdout_to) if current.stdout_to else None
    stdin_bytes = None
    if current.stdin is not None:
        stdin_bytes = current.stdin.encode("utf-8", "surrogateescape")
    # Only the native runner takes limits; cases with limits run nowhere else.
    extra = {"limits": current.limits} if current.limits else {}
    status, out, err = runner.run(box, argv, cwd, environment(current, box, runner),
                                  stdin_bytes, stdout_path,
                                  current.timeout or default_timeout, **extra)
    decode = lambda data: data.decode("utf-8", "surrogateescape")
    return status, decode(out), decode(err)


def modification_time(path):
    try:
        return os.lstat(path).st_mtime_ns
    except FileNotFoundError:
        return None


def describe_status(status):
    if status is None:
        return "timed out"
    if status < 0:
        try:
            return f"killed by signal {-status} ({signal.Signals(-status).name})"
        except ValueError:
            return f"killed by signal {-status}"
    return str(status)


def check_step(current, box, status, out, err, before, timeout, runner):
    problems = []
    expected = current.status
    if status is None:
        problems.append(f"  timed out after {timeout:g} s")
    elif not (expected == "any" or (expected == "nonzero" and status != 0)
              or (expected.isdigit() and int(expected) == status)):
        problems.append(f"  status: expected {expected}, got {describe_status(status)}")
    for label, actual in (("stdout", out), ("stderr", err)):
        if label not in current.outputs:
            continue
        text, regex = current.outputs[label]
        if regex:
            ok = lines_match(text, actual, box.values)
        else:
            text = substitute(text, box.values)
            ok = text == actual
        if not ok:
            problems += show_difference(label, text, actual, regex)
    if current.blocks:
        problems += check_blocks(current.blocks, out)
    for name, relation, limit in current.jobs_checks:
        problems += check_jobs_at_once(box.path(name), name, relation, limit)
    if SANITIZER_REPORT.search(err):
        problems.append("  sanitizer report on stderr")
    for keyword, names in current.path_checks:
        for name in names:
            problems += check_path(keyword, name, box, before)
    for name, text, regex in current.contents:
        path = box.path(name)
        try:
            with open(path, encoding="utf-8", errors="surrogateescape",
                      newline="") as stream:
                actual = stream.read()
            if runner.system == "windows":
                actual = actual.replace("\r\n", "\n")
        except OSError as problem:
            problems.append(f"  contents of {name}: {problem.strerror}")
            continue
        ok = lines_match(text, actual, box.values) if regex \
            else substitute(text, box.values) == actual
        if not ok:
            shown = text if regex else substitute(text, box.values)
            problems += show_difference(f"contents of {name}", shown, actual, regex)
    return problems


def check_blocks(pattern, out):
    """Each block's lines must not be interrupted by another block's."""
    finished, last = set(), None
    for line in out.split("\n"):
        match = pattern.search(line)
        if not match:
            continue
        block = match.group(1)
        if block != last:
            if block in finished:
                return [f"  the lines of block '{block}' do not stand together:"] + \
                    ["    | " + text for text in out.rstrip("\n").split("\n")[:40]]
            if last is not None:
                finished.add(last)
            last = block
    return []


def check_jobs_at_once(path, name, relation, limit):
    """The most jobs running at one time by the log's start and end lines.
    Every job must log one start and then one end: a lost or torn line
    would make the count wrong either way, so the log must pair up first."""
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            lines = stream.read().split("\n")
    except OSError as problem:
        return [f"  {name}: {problem.strerror}"]
    running, seen = set(), set()
    most = 0
    for line in lines:
        word, _, job = line.strip().partition(" ")
        if word == "start" and job not in seen:
            seen.add(job)
            running.add(job)
        elif word == "end" and job in running:
            running.remove(job)
        elif line.strip():
            return [f"  {name}: unexpected line '{line}' (a lost or torn line?)"]
        most = max(most, len(running))
    if running:
        return [f"  {name}: no end line for {', '.join(sorted(running))}"]
    if most > limit or (relation == "==" and most != limit):
        return [f"  {name}: {most} jobs at once, expected {relation} {limit}"]
    return []


def check_path(keyword, name, box, before):
    path = box.path(name)
    exists = os.path.lexists(path)
    if keyword == "exists":
        if not exists:
            return [f"  {name}: expected to exist"]
        if name.endswith("/") and not os.path.isdir(path):
            return [f"  {name}: expected a directory"]
    elif keyword == "absent" and exists:
        return [f"  {name}: expected to be absent"]
    elif keyword in ("changed", "unchanged"):
        after = modification_time(path)
        if after is None:
            return [f"  {name}: expected to exist ({keyword})"]
        if keyword == "changed" and after == before.get(name):
            return [f"  {name}: expected a new time, still {after} ns"]
        if keyword == "unchanged" and after != before.get(name):
            return [f"  {name}: time changed from {before.get(name)} to {after} ns"]
    return []


def run_step(current, box, runner, options):
    """Runs a step once per args line; returns the problems of the first
    run that failed."""
    for args in current.arg_lines or [[]]:
        before = {name: modification_time(box.path(name))
                  for keyword, names in current.path_checks
                  if keyword in ("changed", "unchanged") for name in names}
        status, out, err = run_program(current, args, box, runner, options.timeout)
        problems = check_step(current, box, status, out, err, before,
                              current.timeout or options.timeout, runner)
        if problems:
            first = "{bin}" if current.argv0 is None else current.argv0
            command = shlex.join([first] + args)
            if "stderr" not in current.outputs and err:
                problems.append("  stderr was:")
                problems += ["    | " + line for line in err.rstrip("\n").split("\n")[:30]]
            return [f"  command: {command}"] + problems
    return []


def run_case(item, runner, options):
    """Runs every step of a case; returns a list of problem lines."""
    box = sandbox(runner)
    problems = []
    try:
        for number, current in enumerate(item.steps, 1):
            now_ns = time.time_ns()
            for setup in current.setup:
                apply_setup(setup, box, now_ns, runner)
            problems = run_step(current, box, runner, options)
            if problems:
                if len(item.steps) > 1:
                    problems.insert(0, f"  in step {number} of {len(item.steps)}")
                break
    except scenario_error as problem:
        problems.append(f"  {item.file_name}:{problem}")
    except OSError as problem:
        problems.append(f"  set-up or run failed: {problem}")
    if problems and options.keep:
        problems.append(f"  kept: {box.work}")
    else:
        box.remove()
    return problems


def default_host(system):
    if system == "windows":
        return "Windows32"
    import sysconfig
    return sysconfig.get_config_var("HOST_GNU_TYPE") or "unknown"


def program_system(binary):
    """"windows" for a Windows executable (it starts with "MZ"), else "posix"."""
    with open(binary, "rb") as stream:
        return "windows" if stream.read(2) == b"MZ" else "posix"


def main():
    parser = argparse.ArgumentParser(
        usage="%(prog)s [options] BINARY FILE.scn...", description=__doc__,
        formatter_class=argparse.RawDescriptionHelpFormatter, add_help=True)
    parser.add_argument("binary")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--host", default=None)
    parser.add_argument("--system", choices=HOST_KINDS, default=None)
    parser.add_argument("--filter", default="")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--timeout", type=float, default=None)
    parser.add_argument("--jobs", "-j", type=int, default=None)
    parser.add_argument("--wine-prefix", default=None)
    parser.add_argument("-v", "--verbose", action="store_true")
    options = parser.parse_args()
    binary = os.path.realpath(options.binary)
    if not os.access(binary, os.X_OK):
        print(f"run_scenarios: {options.binary}: not an executable program")
        return 1
    options.system = options.system or program_system(binary)
    options.host = options.host or default_host(options.system)
    # Under wine most of a run is spent waiting for wine's own start-up, so
    # a few cases at once pay off even on a small machine.
    windows = options.system == "windows"
    options.jobs = max(1, options.jobs or (3 if windows else 1))
    options.timeout = options.timeout or (60.0 if windows else 20.0)
    try:
        runner = make_runner(binary, options)
    except Exception as problem:
        print(f"run_scenarios: cannot run the {options.system} program: {problem}")
        return 1
    try:
        return run_files(runner, options)
    finally:
        runner.close()


def make_runner(binary, options):
    if options.system == "posix":
        return native_runner(binary, options.host)
    import wine_host
    prefix = options.wine_prefix or os.path.join(
        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
        "build", "wineprefix")
    return wine_host.wine_runner(binary, options.host, prefix)


def run_files(runner, options):
    """Runs the cases of every file, up to --jobs at once; reports them in
    the order of the files."""
    passed = failed = skipped = elsewhere = 0
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs)
    for path in options.files:
        try:
            cases = load_cases(path, options.system)
        except (scenario_error, OSError) as problem:
            print(f"ERROR {problem}")
            failed += 1
            continue
        runs = []
        for item in cases:
            if options.filter not in item.name:
                continue
            if not item.skip and any(one.limits for one in item.steps) and \
                    not getattr(runner, "can_limit", lambda: False)():
                item.skip = "resource limits need the native build without sanitizers"
            if item.host and item.host != options.system:
                elsewhere += 1
            elif item.skip:
                skipped += 1
                if options.verbose:
                    print(f"SKIP {item.title()}: {item.skip}")
            else:
                runs.append((item, pool.submit(run_case, item, runner, options)))
        for item, result in runs:
            problems = result.result()
            if problems:
                failed += 1
                print(f"FAIL {item.title()}")
                print("\n".join(problems))
            else:
                passed += 1
                if options.verbose:
                    print(f"ok   {item.title()}")
            sys.stdout.flush()
    pool.shutdown()
    print(f"scenarios: {passed} passed, {failed} failed, {skipped} skipped, "
          f"{elsewhere} for the other host ({options.system})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
