#include "read/reader_state.h"

#include "read/conditionals.h"

namespace {
// The nesting of the makefiles read at start-up; includes and evaluated
// strings install their own.
conditional_stack startup_conditionals;
}  // namespace

reader_state reader{.conditionals = &startup_conditionals};
