// The reserved stack of the calling thread: from the base of its
// allocation to the top the thread information block records.
#include <windows.h>

#include "support/host/stack_size.h"

size_t host_stack_size() {
  char marker = 0;  // any address on this thread's stack
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(&marker, &region, sizeof region) == 0) return 1 << 20;
  const NT_TIB *block = reinterpret_cast<const NT_TIB *>(NtCurrentTeb());
  return static_cast<size_t>(static_cast<const char *>(block->StackBase) -
                             static_cast<const char *>(region.AllocationBase));
}
