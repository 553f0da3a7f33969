// From recipe line to argument vector: which shell is the default, whether
// a line can run directly without a shell (the fast path, which splits it
// into words itself), and otherwise how it is handed to the shell: as
// "shell flags line" for a POSIX-style shell, or through a temporary batch
// file where the shell is cmd.exe or no POSIX shell was found (Windows
// only).  .ONESHELL recipes are handled here too.
//
// The host's rules come in as data (shell_conventions), so the Windows
// branches run in native unit tests.
#pragma once

struct file;
struct host_conventions;

// The shell rules of a host.
struct shell_conventions {
  const host_conventions *host;  // default shell, separators
  // The shell is always POSIX-style: `unixy` stays true, cmd.exe is not
  // recognised and no batch file is ever written.
  bool posix_shell_only;
};

const shell_conventions &windows_shell_conventions();
const shell_conventions &posix_shell_conventions();
// The rules of the host this program was built for (from the host layer).
const shell_conventions &host_shell_conventions();

// The process-wide shell state.  Exactly one of `unixy` and
// `batch_mode_shell` is true; only find_and_set_shell changes them.
struct shell_state {
  const shell_conventions *conventions;
  // The shell used while SHELL is the default; a full path once found
  // (forward slashes, at most 259 characters).
  char default_shell[260];
  bool unixy;             // the shell is POSIX-style
  bool batch_mode_shell;  // the shell is cmd.exe-like: batch files
  bool shell_not_found;   // no usable shell found yet (Windows: commands
                          // then go through batch files)
};

extern shell_state shell_settings;

// ---- Start-up -------------------------------------------------------------

// The start state for `conventions`: default shell as the host names it,
// shell not found, not unixy (always unixy with posix_shell_only).
void reset_shell_state(const shell_conventions &conventions);
// Called once at the very start: reset_shell_state for this host, and the
// variables subsystem's hooks for "!=" (run_shell_capture) and for SHELL
// assignments (accept_shell) installed.
void exec_setup();
// The default-shell search: shell_not_found = !find_and_set_shell(null).
// Start-up runs it after the -C directory changes, and again after reading
// the makefiles when shell_not_found is still true.
void find_default_shell();

// ---- Shell choice ---------------------------------------------------------

// Accepts `name` (null: the default shell) as the shell when it is cmd.exe
// (Windows), or exists as named, or is found on the makefile's PATH; it then
// becomes default_shell.  True when a usable shell was set.  Debug lines
// under the verbose bit.
bool find_and_set_shell(const char *name);
// True when the last name component of `path` (after '/' or '\') begins
// with sh, bash, ksh, rksh, zsh, ash or dash (any case), followed by its end
// or a '.'.
bool is_posix_shell_name(const char *path);

// ---- Argument vectors -----------------------------------------------------

// The recipe line flag that matters here: the line runs even under -n.
constexpr unsigned command_flag_recursive = 1;

// A null-terminated argument vector.  All of its strings live in one block
// that begins with argv[0]: release it with free_command_argv only.
// A batch-file name in it is a separate copy owned by whoever received it
// through `batch_file`.
void free_command_argv(char **argv);

// Turns the command at the start of `line` into an argument vector, with
// SHELL, .SHELLFLAGS and IFS as expanded for `f` (null: the current scope).
//
// `rest`: when given, a newline outside the shell's own continuation ends
// the command and *rest receives the position just after it (the next
// command's start; job control runs it next); *rest is null when the
// command ran to the end of the line.  Without `rest` the whole line is one
// command.  Under .ONESHELL the whole text is always one command.
//
// `line_flags`: the recipe line's flags (command_flag_recursive).
// `batch_file`: where a batch file's name is returned (a heap copy the
// receiver deletes and frees when the command has ended), or null when the
// caller cannot take one.
//
// The result is null for an empty command; if *rest is then set, the
// command before the newline was empty and the caller continues at *rest.
// Under -n, a shell command of a line without command_flag_recursive gives
// the vector of one empty string (it is echoed, not run).
// `line` may be edited in place (.ONESHELL prefixes).
char **build_command_argv(char *line, char **rest, file *f, unsigned line_flags,
                          char **batch_file);
// build_command_argv with the three values already expanded.  `shell_flags`
// null or empty means "-c" ("-ec" under .POSIX).
char **split_command_line(char *line, char **rest, const char *shell,
                          const char *shell_flags, const char *ifs,
                          unsigned line_flags, char **batch_file);

// True for the vector of a command that does nothing: a POSIX-style shell,
// "-c" or "-ec", and ":" (job control does not start it).
bool is_noop_command(char *const *argv);

// Runs `command` through the shell (no file, the program's environment)
// and writes its standard output at `o` in the expansion buffer, newlines
// folded into blanks; returns the new end.  Built on build_command_argv
// and process_capture (exec/shell_capture.cc); exec_setup installs it as
// vars_hooks.run_shell_capture for $(shell) and "!=" assignments.
char *run_shell_capture(char *o, const char *command, bool trim);
