// The array of built-in function entries, loaded into the function table at
// start-up.
#pragma once
#include <cstddef>

#include "vars/function.h"

extern const function_entry *const builtin_function_table;
extern const size_t builtin_function_count;
