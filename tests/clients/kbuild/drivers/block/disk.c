/*
 * Defines disk_count, which always returns 1 and takes no arguments.
 */
#include "parts.h"
int disk_count(void) { return 1; }
