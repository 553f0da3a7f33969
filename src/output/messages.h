// Every diagnostic of the program goes through these functions: they share
// one formatting buffer, one prefix convention and one route to the terminal.
#pragma once
#include "output/location.h"

#define ZUV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// An informational line on standard output, prefixed with the program name
// (and make level) when `with_prefix` is set.
void message(bool with_prefix, const char *format, ...) ZUV_PRINTF(2, 3);
// An error line on standard error; the run continues.
void error(const makefile_location *where, const char *format, ...)
    ZUV_PRINTF(2, 3);
// An error line ending ".  Stop."; ends the program with status 2.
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

// State the messages share with the rest of the program.
struct message_state {
  bool directory_announced;  // an "Entering" line was printed for the run
};
extern message_state messages;
