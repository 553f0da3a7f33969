// The host layer: the facts and services that differ between Windows and
// POSIX hosts.  CMake builds host_posix.cc or host_windows.cc; the rest of
// the program asks here and never tests the platform itself.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Conventions of a host, kept as data so that logic depending on them can be
// exercised with either host's conventions in unit tests.
struct host_conventions {
  const char *host_name;      // "Built for", MAKE_HOST
  bool backslash_separates;   // '\' is a directory separator
  bool drive_letters;         // "c:/x" and "C:foo" are names
  char path_list_separator;   // between PATH / VPATH elements
  bool fold_path_name_case;   // "Path" and "PATH" are the same entry
  bool strip_exe_suffix;      // program name loses ".exe"
  bool one_second_times;      // file times have whole-second resolution
  const char *default_shell;  // the shell recipes run through by default
  // Built-in ARFLAGS.  Where the system's «ar» stores every member with
  // date 0 unless told "U", the flags ask for real dates, or every member
  // would look missing and a library would be rebuilt on every run.
  const char *archive_flags;
};

// The conventions of the host this program was built for.
const host_conventions &host();
// Conventions of each host, for tests that exercise the other host's rules.
const host_conventions &windows_conventions();
const host_conventions &posix_conventions();

// Installs the handler that reports a crash and exits with status 255.
void host_install_crash_handler();
// Remembers the first argument, for the crash report.
void host_set_command_name(const char *first_argument);
// Working directory with backslashes turned into slashes; false on failure
// (errno set).
bool host_current_directory(std::string &directory);
// Changes the working directory; false on failure (errno set).
bool host_change_directory(const char *directory);
// Full path of `name` resolved against the working directory, backslashes
// turned into slashes.
std::string host_full_path(const char *name);
// True when a file or directory of that name exists.
bool host_file_exists(const char *name);
// The directory for temporary files: the first non-empty of TMPDIR (and, on
// Windows, TEMP and TMP), else the host's default.
std::string host_temporary_directory();
// Creates a new file from `name_template` (ending in "XXXXXX", which is
// replaced to make a name that did not exist) and opens it for writing.
// Null on failure (errno set); `name_template` then holds the attempted name.
FILE *host_create_temporary_file(std::string &name_template);
// The process id, for diagnostics.
long host_process_id();
// Sleeps for the given number of milliseconds.
void host_sleep_milliseconds(unsigned milliseconds);
// The system's text for an error number.
const char *host_error_text(int error_number);
