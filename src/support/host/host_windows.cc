// Host services on Windows.
#include <io.h>  // _mktemp_s
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/host/host.h"
#include "support/settings.h"

const host_conventions &host() { return windows_conventions(); }

namespace {

// The program's own name: the first word of the process command line.
void command_name(char *name, size_t size) {
  // Read afresh at each crash, which is why host_set_command_name stores nothing here; the name
  // ends at the first blank or at the buffer's end.
  const char *line = GetCommandLineA();
  size_t n = 0;
  while (line && line[n] && line[n] != ' ' && n < size - 1) {
    name[n] = line[n];
    ++n;
  }
  name[n] = '\0';
}

// The filter that SetUnhandledExceptionFilter installs; it formats with snprintf, writes through
// stdio and ends the process, so its return value is never used.
LONG WINAPI report_crash(EXCEPTION_POINTERS *pointers) {
  const EXCEPTION_RECORD *record = pointers->ExceptionRecord;
  char name[MAX_PATH + 1];
  command_name(name, sizeof name);
  char text[1024];
  unsigned long code = record->ExceptionCode;
  if (settings.debug_level & debug_verbose) {
    int n = snprintf(text, sizeof text,
                     "\nUnhandled exception filter called from program %s\n"
                     "ExceptionCode = %lx\nExceptionFlags = %lx\n"
                     "ExceptionAddress = 0x%p\n",
                     name, code, (unsigned long)record->ExceptionFlags,
                     record->ExceptionAddress);
    // Access-violation details are appended only when the record carries two parameters and the
    // first text fit, n being the offset to append at; a nonzero first parameter selects the write
    // wording.
    if (code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 &&
        n > 0 && (size_t)n < sizeof text) {
      snprintf(text + n, sizeof text - n,
               record->ExceptionInformation[0]
                   ? "Access violation: write operation at address 0x%p\n"
                   : "Access violation: read operation at address 0x%p\n",
               (void *)record->ExceptionInformation[1]);
    }
  } else {
    snprintf(text, sizeof text,
             "%s: Interrupt/Exception caught (code = 0x%lx, addr = 0x%p)\n",
             name, code, record->ExceptionAddress);
  }
  fputs(text, stderr);
  fflush(stderr);
  ExitProcess(255);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Takes a copy and converts it: "C:\a\b" becomes "C:/a/b".
std::string with_forward_slashes(std::string text) {
  for (char &c : text)
    if (c == '\\') c = '/';
  return text;
}

}  // namespace

void host_set_command_name(const char *) {
  // Windows reads the name from the process command line when it crashes.
}

void host_install_crash_handler() { SetUnhandledExceptionFilter(report_crash); }

bool host_current_directory(std::string &directory) {
  char buffer[MAX_PATH * 4];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  // When the buffer is too small, GetCurrentDirectoryA returns the size it needs, which is at
  // least the buffer's size; that case and a failure (0) are both reported as ENOENT.
  if (length == 0 || length >= sizeof buffer) {
    errno = ENOENT;
    return false;
  }
  directory = with_forward_slashes(buffer);
  return true;
}

bool host_change_directory(const char *directory) {
  if (SetCurrentDirectoryA(directory)) return true;
  DWORD failure = GetLastError();
  // Not found maps to ENOENT, access denied to EACCES, and every other failure to ENOTDIR.
  errno = (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND)
              ? ENOENT
              : (failure == ERROR_ACCESS_DENIED ? EACCES : ENOTDIR);
  return false;
}

std::string host_full_path(const char *name) {
  char buffer[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(name, sizeof buffer, buffer, nullptr);
  // A failure, or a result longer than MAX_PATH (the call then returns the size it needs), gives
  // back the name as it was passed.
  if (length == 0 || length > MAX_PATH) return name;
  return with_forward_slashes(buffer);
}

bool host_file_exists(const char *name) {
  // Any attributes at all mean something exists; directories count.
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

std::string host_temporary_directory() {
  for (const char *name : {"TMPDIR", "TEMP", "TMP"}) {
    const char *directory = getenv(name);
    if (directory && *directory) return directory;
  }
  // With none of the three set, "\" names the root of the current drive.
  return "\\";
}

FILE *host_create_temporary_file(std::string &name_template) {
  // Several attempts: another process may take a name between the check
  // and the exclusive open.
  std::string pattern = name_template;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name_template = pattern;
    // _mktemp_s only picks an unused name without creating the file; the size passed counts the
    // terminator. Any failure ends the attempts with null.
    if (_mktemp_s(name_template.data(), name_template.size() + 1) != 0)
      return nullptr;
    // "x" makes fopen fail with EEXIST if the name was taken since; only then is a fresh name
    // tried from the saved pattern, up to 100 times.
    FILE *stream = fopen(name_template.c_str(), "wbx");
    if (stream || errno != EEXIST) return stream;
  }
  return nullptr;
}

long host_process_id() { return static_cast<long>(GetCurrentProcessId()); }

void host_sleep_milliseconds(unsigned milliseconds) { Sleep(milliseconds); }

const char *host_error_text(int error_number) { return strerror(error_number); }
