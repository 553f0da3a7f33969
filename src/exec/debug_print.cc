/*
 * Writes a formatted trace line to standard output, flushed at once, when any given debug bit is
 * set.
 */
#include "exec/debug_print.h"

#include <cstdarg>
#include <cstdio>

#include "support/settings.h"

void exec_debug(int bits, const char *format, ...) {
  if (!(settings.debug_level & bits)) return;
  va_list args;
  va_start(args, format);
  vfprintf(stdout, format, args);
  va_end(args);
  fflush(stdout);
}
