// Deriving the program's name from the first argument, and deciding when
// that argument must be made absolute so sub-makes find the program after a
// directory change.
#pragma once
#include "support/host/host.h"

// The name used in messages.  May cut ".exe" from `first_argument` in place
// (on hosts that strip it), so the argument itself loses it too.
const char *derive_program_name(char *first_argument,
                                const host_conventions &conventions);

// True when the first argument names the program by a path rather than a
// bare name to look up on PATH.
bool program_argument_needs_full_path(const char *first_argument,
                                      const host_conventions &conventions);
