// Debug trace lines (--debug and -d): on standard output, flushed one by
// one so they keep their place among the recipes' own output.
#pragma once
#include "output/messages.h"

// Prints the formatted line after `depth` blanks when one of `bits` is in
// the debug level; nothing otherwise.
void debug_print(int bits, unsigned depth, const char *format, ...)
    ZUV_PRINTF(3, 4);
