// A file that several processes of one build append whole lines to (the
// --timings record shared by a make and its sub-makes).
#pragma once
#include <cstddef>

// Opens `name` for appending, creating it when missing and emptying it
// first when `truncate` is set.  The descriptor is not inherited by child
// processes.  -1 on failure (errno set).
int host_open_append(const char *name, bool truncate);
// Appends `length` bytes in one write, so that lines from processes sharing
// the file never interleave.  False on failure (errno set).
bool host_append(int descriptor, const char *text, size_t length);
void host_close_append(int descriptor);
