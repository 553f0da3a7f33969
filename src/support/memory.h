// Allocation that never reports failure: running out of memory ends the
// program with "virtual memory exhausted" (status 2), so callers never test.
#pragma once
#include <cstddef>

// Reports the exhaustion and ends the run; installed by the output layer
// (output_setup), which formats it like every fatal error.  Without it the
// bare text goes to standard error and the program exits with status 2.
extern void (*memory_exhausted)();

void *xmalloc(size_t size);
void *xcalloc(size_t size);
void *xrealloc(void *storage, size_t size);
char *xstrdup(const char *text);
char *xstrndup(const char *text, size_t length);

// Makes a failed `new` (standard containers and strings included) end the
// program the same way, instead of throwing std::bad_alloc into code that
// does not expect it.
void install_allocation_failure_handler();
