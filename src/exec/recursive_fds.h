// Descriptors that only sub-makes inherit: the job-token pipe, the output
// lock.  Every registered descriptor is close-on-exec, so an ordinary
// recipe line never sees it; the process layer lets exactly these through
// to children started for lines marked recursive ($(MAKE), ${MAKE}, '+').
#pragma once
#include <vector>

// Registers `fd` (once) and makes it close-on-exec.
void add_recursive_fd(int fd);
// Forgets `fd` (before it is closed); unknown descriptors are ignored.
void remove_recursive_fd(int fd);
// The registered descriptors, in the order they were added.
const std::vector<int> &recursive_fds();
