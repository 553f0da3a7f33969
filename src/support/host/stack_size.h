// The size of the program's stack, so that deep recursion can stop with a
// message before the stack runs out.
#pragma once
#include <cstddef>

// Bytes of stack the main thread may use: the soft limit on POSIX (a large
// value when unlimited), the reserved size on Windows.
size_t host_stack_size();
