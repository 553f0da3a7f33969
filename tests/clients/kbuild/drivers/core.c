/*
 * Defines driver_count, which always returns 2 and takes no arguments.
 */
#include "parts.h"
int driver_count(void) { return 2; }
