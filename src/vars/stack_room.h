// Makefile text may nest without bound: references inside references,
// "eval" inside "eval", a makefile that includes itself.  Each level is a
// recursion on the program's stack, so nesting stops with a message long
// before the stack would run out.  The budget is three quarters of the
// stack, at most 6 MiB, measured from the shallowest point a check was
// made from; it is larger than the one for nested calls of variables, so
// that their own message is the one given for them.
#pragma once
#include "output/location.h"

// Before expanding a nested reference or function call: fatal at `where`
// with "references nested too deeply, more than the stack allows".
void check_stack_room_for_expansion(const makefile_location *where);

// Before reading an included makefile or evaluating text: fatal at `where`
// with "'<directive>' nested too deeply, more than the stack allows
// (recursion without end?)".  This stops a little earlier than the check
// for expansion, since every level of such a recursion also expands.
void check_stack_room_for_reading(const makefile_location *where,
                                  const char *directive);
