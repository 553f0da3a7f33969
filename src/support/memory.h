// Allocation that never reports failure: running out of memory ends the
// program with "virtual memory exhausted" (status 2), so callers never test.
#pragma once
#include <cstddef>

void *xmalloc(size_t size);
void *xcalloc(size_t size);
void *xrealloc(void *storage, size_t size);
char *xstrdup(const char *text);
char *xstrndup(const char *text, size_t length);
