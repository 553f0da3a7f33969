"""Runs the Windows program under 64-bit wine for the scenario runner.

One wine prefix (build/wineprefix unless --wine-prefix says otherwise, made
on first use) and one wineserver serve a whole run of the runner; a second
run on the same prefix waits for the first to end.  Case
directories lie inside the prefix's C: drive, so the program sees them as
"C:\\zuvscn-PID\\...".  Every run goes through the launcher built beside the
program (zuv_wine_launch.exe), which starts the program with exactly the
command line and environment the case describes; its standard output and
error go to files, never pipes, since wine's own services may hold pipes
open after the program ended.  The small POSIX-like tools built beside it
(zuv_wine_tools.exe) are copied under each tool's name into a directory on
the Windows PATH, together with the program as zuvmake.exe and make.exe,
and the test DLLs (the zuv_load_tests target) in loadtests/ beside them.
"""

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile

TOOL_NAMES = ("touch", "cat", "cp", "rm", "sleep", "true", "false", "printenv",
              "append")
SYSTEM_ROOT = "C:\\windows"


def find_program(candidates):
    for candidate in candidates:
        if candidate and os.access(candidate, os.X_OK) and not os.path.isdir(candidate):
            return candidate
    return None


class wine_error(Exception):
    """Wine or the helpers are missing or cannot be set up."""


class wine_runner:
    system = "windows"

    def __init__(self, binary, host, prefix):
        self.binary = binary
        self.host = host
        self.wine = find_program(["/usr/lib/wine/wine64", "/usr/lib64/wine/wine64",
                                  shutil.which("wine64")])
        if not self.wine:
            raise wine_error("no wine64 found")
        self.wineserver = find_program(["/usr/lib/wine/wineserver64",
                                        "/usr/lib/wine/wineserver",
                                        shutil.which("wineserver")])
        self.prefix = os.path.realpath(prefix)
        self.lock_prefix()
        self.unix_environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/"),
            "WINEPREFIX": self.prefix, "WINEARCH": "win64", "WINEDEBUG": "-all",
            # No prompts for the .NET and HTML runtimes while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        }
        self.make_prefix()
        self.start_server()
        self.drive = os.path.realpath(os.path.join(self.prefix, "drive_c"))
        self.base = os.path.join(self.drive, f"zuvscn-{os.getpid()}")
        shutil.rmtree(self.base, ignore_errors=True)
        self.bin = os.path.join(self.base, "bin")
        os.makedirs(self.bin)
        self.case_parent = self.base
        self.install_programs()

    # ---------------------------------------------------------- set-up

    def lock_prefix(self):
        """Waits until no other run uses the prefix: a run ends by stopping
        its wineserver, which would kill the programs of a run beside it."""
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        self.lock = open(self.prefix + ".lock", "w")
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            print(f"waiting for another run that uses {self.prefix}", flush=True)
            fcntl.flock(self.lock, fcntl.LOCK_EX)

    def make_prefix(self):
        if os.path.exists(os.path.join(self.prefix, "system.reg")):
            return
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        log = self.prefix + ".log"
        with open(log, "wb") as stream:
            status = subprocess.call([self.wine, "wineboot", "-i"],
                                     env=self.unix_environment, stdin=subprocess.DEVNULL,
                                     stdout=stream, stderr=stream, timeout=300)
        if status != 0:
            raise wine_error(f"wineboot failed; see {log}")

    def start_server(self):
        # A persistent server, so that each run does not start its own.
        if self.wineserver:
            subprocess.call([self.wineserver, "-p"], env=self.unix_environment,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)

    def install_programs(self):
        here = os.path.dirname(self.binary)
        self.launcher = os.path.join(here, "zuv_wine_launch.exe")
        tools = os.path.join(here, "zuv_wine_tools.exe")
        for helper in (self.launcher, tools):
            if not os.path.exists(helper):
                raise wine_error(f"{helper} is missing (build the zuv_wine_launch "
                                 "and zuv_wine_tools targets)")
        for name in ("zuvmake.exe", "make.exe"):
            shutil.copy(self.binary, os.path.join(self.bin, name))
        shutil.copy(self.launcher, os.path.join(self.bin, "launch.exe"))
        for name in TOOL_NAMES:
            shutil.copy(tools, os.path.join(self.bin, name + ".exe"))
        self.tools = tools
        # The test DLLs, where load cases find them: beside $(MAKE_COMMAND).
        objects = os.path.join(here, "loadtests")
        if os.path.isdir(objects):
            shutil.copytree(objects, os.path.join(self.bin, "loadtests"))

    def close(self):
        if self.wineserver:
            # The next run's server must not start while this one is going
            # away: its programs would lose their server half-way.
            for option in ("-k", "-w"):
                try:
                    subprocess.call([self.wineserver, option], env=self.unix_environment,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=60)
                except subprocess.TimeoutExpired:
                    pass
        shutil.rmtree(self.base, ignore_errors=True)
        self.lock.close()

    # ----------------------------------------------------------- names

    def windows_path(self, path, backslashes=True):
        """The C: name of a path inside the prefix's drive."""
        relative = os.path.relpath(os.path.realpath(path), self.drive)
        if relative.startswith(".."):
            raise wine_error(f"{path} is outside the C: drive")
        name = "C:/" + ("" if relative == "." else relative)
        return name.replace("/", "\\") if backslashes else name

    def values(self, box):
        forward = lambda path: self.windows_path(path, backslashes=False)
        backward = lambda path: self.windows_path(path)
        return {"tmp": forward(box.work), "tmp\\": backward(box.work),
                "home": forward(box.home), "home\\": backward(box.home),
                # What $(MAKE) holds: made absolute, ".exe" cut, '/' only.
                "bin": forward(os.path.join(self.bin, "zuvmake")),
                "make": "zuvmake", "host": self.host, "path": self.path()}

    def default_argv0(self):
        return self.windows_path(os.path.join(self.bin, "zuvmake.exe"))

    def path(self):
        return ";".join([self.windows_path(self.bin), SYSTEM_ROOT + "\\system32",
                         SYSTEM_ROOT])

    def base_environment(self, box):
        return {"PATH": self.path(),
                "HOME": box.values["home"], "TMPDIR": self.windows_path(box.tmp, False),
                "SystemRoot": SYSTEM_ROOT, "windir": SYSTEM_ROOT,
                "ComSpec": SYSTEM_ROOT + "\\system32\\cmd.exe"}

    def install_tool(self, path):
        """Copies the tools program to PATH (a stand-in such as sh.exe)."""
        shutil.copy(self.tools, path)

    # ------------------------------------------------------------- run

    def run(self, box, argv, cwd, env, stdin_bytes, stdout_path, timeout):
        # The launcher removes its request once it has read it; when wine
        # failed before that, or the launcher could not start the program
        # (wine's own failure: nothing of the case ran), the run is tried
        # once more.
        for attempt in (1, 2):
            status, out, err, started = self.run_once(
                box, argv, cwd, env, stdin_bytes, stdout_path, timeout)
            if status is None or (started and not launch_failed(status, err)):
                break
        if not started and status is not None:
            err += f"(wine did not start the launcher: status {status})\n".encode()
        return status, out, err

    def run_once(self, box, argv, cwd, env, stdin_bytes, stdout_path, timeout):
        request = os.path.join(box.root, "request.txt")
        with open(request, "w", encoding="utf-8", errors="surrogateescape",
                  newline="\n") as stream:
            lines = [self.windows_path(os.path.join(self.bin, "zuvmake.exe")),
                     subprocess.list2cmdline(argv), self.windows_path(cwd)]
            lines += [f"{name}={value}" for name, value in env.items()]
            stream.write("\n".join(lines) + "\n")
        out_path = stdout_path or os.path.join(box.root, "stdout")
        err_path = os.path.join(box.root, "stderr")
        stdin_path = "/dev/null"
        if stdin_bytes is not None:
            stdin_path = os.path.join(box.root, "stdin")
            with open(stdin_path, "wb") as stream:
                stream.write(stdin_bytes)
        with open(stdin_path, "rb") as stdin, open(out_path, "wb") as stdout, \
                open(err_path, "wb") as stderr:
            process = subprocess.Popen(
                [self.wine, self.windows_path(os.path.join(self.bin, "launch.exe")),
                 self.windows_path(request)],
                cwd=cwd, env=self.unix_environment, stdin=stdin, stdout=stdout,
                stderr=stderr, start_new_session=True)
            try:
                status = process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                status = None
            kill_group(process.pid)
            if status is None:
                process.wait()
        out = b"" if stdout_path else read_bytes(out_path)
        return (status, strip_returns(out), strip_returns(read_bytes(err_path)),
                not os.path.exists(request))


def launch_failed(status, err):
    """Whether the launcher ran but could not start the program."""
    return status == 125 and err.startswith(b"launch: cannot start")


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def read_bytes(path):
    with open(path, "rb") as stream:
        return stream.read()


def strip_returns(data):
    """Text with the carriage return before each line end removed."""
    return data.replace(b"\r\n", b"\n")
