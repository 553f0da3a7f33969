// State of the "call" function: the numbered argument variables of the
// innermost call and how deeply calls are nested.
#pragma once

// Each nested call costs a few kilobytes of stack (expansion, argument
// splitting, variable lookup); 2000 levels stay well inside the 1 MiB
// main-thread stack of a Windows program and the 8 MiB usual on POSIX,
// while recursive functions over lists of thousands of words work.
constexpr unsigned max_call_depth = 2000;

struct call_state {
  // Numbered variables ("0", "1", ...) the innermost active call defined;
  // a nested call empties those it does not set itself.
  unsigned argument_count;
  // Calls of variables now in progress.
  unsigned depth;
};

extern call_state calls;
