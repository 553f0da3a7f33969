// State of the "call" function: the numbered argument variables of the
// innermost call, and how deeply calls are nested.
#pragma once
#include <cstddef>
#include <cstdint>

// Nested calls may use this much stack at most, or half the stack when
// that is smaller.  A level costs one to two kilobytes (more when the body
// nests other functions around the call), so well over a thousand levels
// fit, while endless recursion stops with a message long before the stack
// would overflow, whatever the build and the bodies.
constexpr size_t max_call_stack = size_t{4} << 20;

struct call_state {
  // Numbered variables ("0", "1", ...) the innermost active call defined;
  // a nested call empties those it does not set itself.
  unsigned argument_count;
  // Calls of variables now in progress.
  unsigned depth;
  // Where the outermost call in progress began on the stack.
  uintptr_t stack_start;
  // How far nested calls may go from there; 0 until first needed.
  size_t stack_budget;
};

extern call_state calls;
