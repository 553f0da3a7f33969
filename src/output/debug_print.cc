#include "output/debug_print.h"

#include <cstdarg>
#include <cstdio>

#include "support/settings.h"

void debug_print(int bits, unsigned depth, const char *format, ...) {
  if (!(settings.debug_level & bits)) return;
  for (unsigned i = 0; i < depth; ++i) putchar(' ');
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}
