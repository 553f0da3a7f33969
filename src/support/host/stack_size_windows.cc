// The reserved stack of the calling thread, from the system's own record of
// its limits.
#include <windows.h>

#include "support/host/stack_size.h"

size_t host_stack_size() {
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  if (high <= low) return 1 << 20;
  return static_cast<size_t>(high - low);
}
