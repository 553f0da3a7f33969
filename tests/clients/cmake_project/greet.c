/*
 * Returns GREET_TIMES, the macro that version.h provides, as an int.
 */
#include "greet.h"
#include "version.h"
int greet_times(void) { return GREET_TIMES; }
