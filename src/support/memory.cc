// Allocation wrappers.  A null answer from the system allocator ends the run
// here, so no caller anywhere has to test for a failed allocation.
#include "support/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

void (*memory_exhausted)() = nullptr;

namespace {

struct memory_state {
  // Set aside at start-up and given back when memory runs out, so that the
  // message and the orderly exit (which allocate a little) have room.
  void *reserve = nullptr;
  bool exhausted = false;
};

memory_state memory;

constexpr size_t reserve_size = size_t{1} << 20;

[[noreturn]] void out_of_memory() {
  if (memory.exhausted) {
    // Even the clean-up ran out: a plain message, and stop at once rather
    // than report the failure of the report for ever.
    std::fputs("*** virtual memory exhausted.  Stop.\n", stderr);
    std::_Exit(2);
  }
  memory.exhausted = true;
  std::free(memory.reserve);
  memory.reserve = nullptr;
  if (memory_exhausted) memory_exhausted();
  std::fputs("virtual memory exhausted\n", stderr);
  std::exit(2);
}

// The system allocators may answer null for a request of 0 bytes; asking for
// at least one byte always yields usable storage.
size_t at_least_one(size_t size) { return size == 0 ? 1 : size; }

}  // namespace

void *xmalloc(size_t size) {
  void *storage = std::malloc(at_least_one(size));
  if (storage == nullptr) out_of_memory();
  return storage;
}

void *xcalloc(size_t size) {
  void *storage = std::calloc(at_least_one(size), 1);
  if (storage == nullptr) out_of_memory();
  return storage;
}

void *xrealloc(void *storage, size_t size) {
  void *resized = storage == nullptr
                      ? std::malloc(at_least_one(size))
                      : std::realloc(storage, at_least_one(size));
  if (resized == nullptr) out_of_memory();
  return resized;
}

void install_allocation_failure_handler() {
  if (!memory.reserve) memory.reserve = std::malloc(reserve_size);
  std::set_new_handler(out_of_memory);
}

char *xstrdup(const char *text) {
  size_t size = std::strlen(text) + 1;
  return static_cast<char *>(std::memcpy(xmalloc(size), text, size));
}

char *xstrndup(const char *text, size_t length) {
  size_t copied = 0;
  while (copied < length && text[copied] != '\0') ++copied;
  char *copy = static_cast<char *>(xmalloc(copied + 1));
  std::memcpy(copy, text, copied);
  copy[copied] = '\0';
  return copy;
}
