// The stack limit of the process.
#include <sys/resource.h>

#include "support/host/stack_size.h"

size_t host_stack_size() {
  // What an unlimited stack is taken to be; more is never needed.
  constexpr size_t unlimited = size_t{256} << 20;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > unlimited)
    return unlimited;
  return static_cast<size_t>(limit.rlim_cur);
}
