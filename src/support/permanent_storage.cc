#include "support/permanent_storage.h"

#include <cstdint>
#include <cstring>

#include "support/memory.h"

namespace {

constexpr size_t block_size = size_t{64} << 10;
constexpr size_t alignment = 8;
// Requests above this get a block of their own, so a large one never
// wastes the rest of a shared block.
constexpr size_t largest_shared = block_size / 8;

// Every block begins with the link to the one made before it, so all of
// them stay reachable (leak checkers see the records as in use).
struct block_header {
  block_header *previous;
};

struct permanent_storage_state {
  block_header *blocks = nullptr;
  char *next = nullptr;  // first free byte of the current block
  size_t room = 0;       // bytes left in it
};

permanent_storage_state storage;

void *new_block(size_t size) {
  auto *block =
      static_cast<block_header *>(xcalloc(sizeof(block_header) + size));
  block->previous = storage.blocks;
  storage.blocks = block;
  return block + 1;
}

}  // namespace

void *permanent_alloc(size_t size) {
  size = (size + alignment - 1) & ~(alignment - 1);
  if (size > largest_shared) return new_block(size);
  if (size > storage.room) {
    storage.next = static_cast<char *>(new_block(block_size));
    storage.room = block_size;
  }
  void *record = storage.next;
  storage.next += size;
  storage.room -= size;
  return record;
}

const char *permanent_text(const char *text, size_t length) {
  auto *copy = static_cast<char *>(permanent_alloc(length + 1));
  std::memcpy(copy, text, length);
  return copy;
}
