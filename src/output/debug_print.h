// Debug trace lines (--debug and -d): on standard output, flushed one by
// one so they keep their place among the recipes' own output.
#pragma once
#include "output/messages.h"
#include "support/settings.h"

// Prints the formatted line after `depth` blanks.
void debug_print_line(unsigned depth, const char *format, ...) ZUV_PRINTF(2, 3);

// Prints the line when one of `bits` is in the debug level; nothing
// otherwise.  The level is tested before the call: the hot paths (the
// implicit search, the update walk) ask a hundred thousand times per run
// with debugging off, and a call that sets up its variable arguments only
// to return was a measurable part of them.  A macro keeps the format
// checked against the arguments at every call.
#define debug_print(bits, depth, ...)                                       \
  ((settings.debug_level & (bits)) ? debug_print_line((depth), __VA_ARGS__) \
                                   : static_cast<void>(0))
