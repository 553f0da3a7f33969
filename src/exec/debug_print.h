// Debug trace lines of recipe execution: on standard output, flushed one
// by one, shown only when `bits` are set in the debug level.
#pragma once
#include "output/messages.h"

void exec_debug(int bits, const char *format, ...) ZUV_PRINTF(2, 3);
