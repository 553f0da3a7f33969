/*
 * Prints `depth` spaces, then the formatted text, and flushes standard output at once.
 */
#include "output/debug_print.h"

#include <cstdarg>
#include <cstdio>

void debug_print_line(unsigned depth, const char *format, ...) {
  for (unsigned i = 0; i < depth; ++i) putchar(' ');
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}
