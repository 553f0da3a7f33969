// Every diagnostic of the program goes through these functions: they share
// one formatting buffer, one prefix convention and one route to the terminal.
#pragma once
#include <string>

#include "output/location.h"

#define ZUV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// An informational line on standard output, prefixed with the program name
// (and make level) when `with_prefix` is set.
void message(bool with_prefix, const char *format, ...) ZUV_PRINTF(2, 3);
// An error line on standard error; the run continues.
void error(const makefile_location *where, const char *format, ...)
    ZUV_PRINTF(2, 3);
// An error line ending ".  Stop."; ends the program with status 2 through
// messages.exit_function.
[[noreturn]] void fatal(const makefile_location *where, const char *format, ...)
    ZUV_PRINTF(2, 3);
// "<prefix><name>: <system text for errno>" through error().
void error_with_errno(const char *prefix, const char *name);
// "<name>: <system text for errno>" through fatal().
[[noreturn]] void fatal_with_errno(const char *name);
// A finished text, written as is; nothing for a null or empty text.
void emit_text(bool to_error_stream, const char *text);
// The "Entering directory" / "Leaving directory" line; returns true.
bool announce_directory(bool entering);
// Registered at start-up: reports a failed write to standard output (status 1).
void check_stdout_at_exit();

// Who this run is and where it works, as every message shows it, and how a
// fatal error leaves.  The driver fills it in at start-up; the lower layers
// only read it.
struct message_state {
  const char *program_name = "make";  // prefix of messages, usage line
  unsigned make_level = 0;            // MAKELEVEL at start
  unsigned restart_count = 0;         // MAKE_RESTARTS at start
  std::string current_directory;      // working directory, '/' separators
  bool current_directory_known = false;
  bool directory_announced = false;  // an "Entering" line was printed
  // The orderly end of the program (the driver's clean-up), taken by
  // fatal(); without one a fatal error flushes the streams and exits.
  void (*exit_function)(int status) = nullptr;

  void reset() { *this = message_state(); }
};
extern message_state messages;

// Leaves through messages.exit_function (or plain exit when none is set).
[[noreturn]] void exit_program(int status);
