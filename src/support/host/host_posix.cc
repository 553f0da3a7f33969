// Host services on POSIX systems.
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "support/host/host.h"
#include "support/settings.h"

// Hands out the POSIX conventions as this host's, so code built here follows the same rules the
// tests check through posix_conventions().
const host_conventions &host() { return posix_conventions(); }

namespace {

// A fixed buffer rather than a std::string, so the crash handler can read it without allocating;
// it says "make" until host_set_command_name overwrites it.
char command_name[256] = "make";

// Async-signal-safe pieces for the crash report: no stdio in a handler.
struct crash_text {
  char text[1024];
  size_t length = 0;
  // Copies until one byte short of the buffer and silently drops the rest; the report is written
  // by length, so no terminator is needed.
  void add(const char *s) {
    while (*s && length < sizeof text - 1) text[length++] = *s++;
  }
  // Digits come out lowest first and are copied back in reverse; the do-while makes 0 print as
  // "0", and 0x1f2 gives "2f1" reversed to "1f2". Callers add any "0x" themselves.
  void add_hex(unsigned long value) {
    char digits[2 * sizeof value + 1];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value);
    while (n > 0 && length < sizeof text - 1) text[length++] = digits[--n];
  }
};

void report_crash(int signal_number, siginfo_t *info, void *) {
  crash_text out;
  // With no siginfo the address is reported as 0.
  unsigned long address =
      reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr);
  if (settings.debug_level & debug_verbose) {
    out.add("\nUnhandled exception filter called from program ");
    out.add(command_name);
    out.add("\nExceptionCode = ");
    out.add_hex(static_cast<unsigned long>(signal_number));
    out.add("\nExceptionFlags = ");
    out.add_hex(static_cast<unsigned long>(info ? info->si_code : 0));
    out.add("\nExceptionAddress = 0x");
    out.add_hex(address);
    out.add("\n");
  } else {
    out.add(command_name);
    out.add(": Interrupt/Exception caught (code = 0x");
    out.add_hex(static_cast<unsigned long>(signal_number));
    out.add(", addr = 0x");
    out.add_hex(address);
    out.add(")\n");
  }
  // Writes straight to descriptor 2 because stdio is not async-signal-safe; a failed write is
  // ignored, as nothing more can be reported.
  ssize_t ignored = write(STDERR_FILENO, out.text, out.length);
  (void)ignored;
  // _exit skips exit handlers and stdio flushing, neither of which may run inside a signal
  // handler.
  _exit(255);
}

}  // namespace

void host_set_command_name(const char *first_argument) {
  // The crash report names the program as it was started, cut at a blank.
  size_t n = 0;
  // Copies up to the end, the first blank or 255 characters: "/usr/bin/make -j4" becomes
  // "/usr/bin/make". A null argument leaves the name empty.
  while (first_argument && first_argument[n] && first_argument[n] != ' ' &&
         n < sizeof command_name - 1) {
    command_name[n] = first_argument[n];
    ++n;
  }
  command_name[n] = '\0';
}

void host_install_crash_handler() {
  // A separate stack lets the handler run even when the stack overflowed.
  static char alternate_stack[64 * 1024];
  stack_t stack = {};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  struct sigaction action = {};
  action.sa_sigaction = report_crash;
  // SA_RESETHAND restores the default action, so a fault inside the handler ends the process
  // instead of looping; SA_ONSTACK selects the alternate stack.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
    sigaction(signal_number, &action, nullptr);
}

bool host_current_directory(std::string &directory) {
  char buffer[PATH_MAX];
  // getcwd sets errno itself, for instance when the path is longer than PATH_MAX.
  if (!getcwd(buffer, sizeof buffer)) return false;
  directory = buffer;
  return true;
}

bool host_change_directory(const char *directory) {
  return chdir(directory) == 0;
}

std::string host_full_path(const char *name) {
  // Absolute names come back unchanged; when the working directory is unavailable, the relative
  // name does too.
  if (name[0] == '/') return name;
  std::string base;
  if (!host_current_directory(base)) return name;
  // Avoids a doubled slash at the root: "/" and "x" give "/x".
  if (base.empty() || base.back() != '/') base += '/';
  return base + name;
}

bool host_file_exists(const char *name) { return access(name, F_OK) == 0; }

std::string host_temporary_directory() {
  const char *directory = getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return directory && *directory ? directory : "/tmp";
}

FILE *host_create_temporary_file(std::string &name_template) {
  // mkstemp rewrites the trailing XXXXXX in place, through the string's writable buffer.
  int descriptor = mkstemp(name_template.data());
  if (descriptor < 0) return nullptr;
  FILE *stream = fdopen(descriptor, "w");
  if (!stream) close(descriptor);
  return stream;
}

long host_process_id() { return static_cast<long>(getpid()); }

void host_sleep_milliseconds(unsigned milliseconds) {
  struct timespec delay;
  delay.tv_sec = milliseconds / 1000;
  delay.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // The time left is written back into delay, so an interrupted sleep resumes for only the
  // remainder; 1500 ms is 1 s plus 500000000 ns.
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

const char *host_error_text(int error_number) { return strerror(error_number); }
