// The string cache: texts are copied into large append-only buffers and found
// again through one hash table, so interning an existing text costs a lookup
// and thousands of short names cost one allocation per buffer.
#include "support/strcache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/memory.h"

strcache_state strcache;

namespace {

// The smallest size of the form 8192k + 8174 that holds `size` bytes.
size_t enlarged_buffer_size(size_t size) {
  size_t buffer_size = strcache_initial_buffer_size;
  if (size > buffer_size)
    buffer_size += (size - buffer_size + 8191) / 8192 * 8192;
  return buffer_size;
}

strcache_buffer *new_buffer() {
  auto *buffer = static_cast<strcache_buffer *>(
      xmalloc(sizeof(strcache_buffer) + strcache.buffer_size));
  buffer->used = 0;
  buffer->count = 0;
  buffer->room = strcache.buffer_size;
  buffer->next = strcache.with_room;
  strcache.with_room = buffer;
  strcache.buffers_created += 1;
  return buffer;
}

// The link to the first buffer whose room is strictly larger than `size`,
// or null when none has it.
strcache_buffer **find_room(size_t size) {
  for (strcache_buffer **link = &strcache.with_room; *link != nullptr;
       link = &(*link)->next)
    if ((*link)->room > size) return link;
  return nullptr;
}

// A buffer that can no longer take a text of average size moves to the
// front of the full list, so later searches skip it.
void retire_if_full(strcache_buffer **link) {
  strcache_buffer *buffer = *link;
  unsigned long average = strcache.bytes_stored / strcache.strings_stored;
  if (buffer->room >= average + 1) return;
  *link = buffer->next;
  buffer->next = strcache.full;
  strcache.full = buffer;
}

const char *store_copy(const char *text, size_t length) {
  size_t size = length + 1;
  strcache_buffer **link = nullptr;
  if (size > strcache.buffer_size)
    strcache.buffer_size = enlarged_buffer_size(size);
  else
    link = find_room(size);
  if (link == nullptr) {
    new_buffer();
    link = &strcache.with_room;
  }
  strcache_buffer *buffer = *link;
  char *copy = buffer->storage() + buffer->used;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  buffer->used += size;
  buffer->room -= size;
  buffer->count += 1;
  strcache.bytes_stored += size;
  strcache.strings_stored += 1;
  retire_if_full(link);
  return copy;
}

// `text` is NUL-terminated after `length` characters and holds no other
// NUL; `hash` is its primary hash.
const char *intern_with_hash(const char *text, size_t length, uint32_t hash) {
  // Start-up sets the table up first; code run earlier (static constructors,
  // unit tests) gets it set up on first use.
  if (strcache.table.slots == nullptr) strcache_setup();
  strcache.lookups += 1;
  void **slot = hash_table_probe_hashed(&strcache.table, text, hash);
  if (!hash_slot_is_vacant(slot)) return static_cast<const char *>(*slot);
  const char *copy = store_copy(text, length);
  hash_table_put_at(&strcache.table, copy, slot);
  return copy;
}

// The length is known: hashing the counted text spares a strlen.
const char *intern_terminated(const char *text, size_t length) {
  return intern_with_hash(text, length, string_hash_primary_n(text, length));
}

bool list_contains(strcache_buffer *buffer, const char *address) {
  for (; buffer != nullptr; buffer = buffer->next)
    if (address >= buffer->storage() &&
        address < buffer->storage() + buffer->used)
      return true;
  return false;
}

}  // namespace

void strcache_setup() {
  hash_table_init(&strcache.table, 8000, string_item_hash_primary, nullptr,
                  string_item_compare);
}

const char *strcache_intern(const char *text) {
  return intern_terminated(text, std::strlen(text));
}

const char *strcache_intern_len(const char *text, size_t length) {
  if (text[length] == '\0') return intern_terminated(text, length);
  // The copy stops at a NUL within the text: its own length is the one to
  // hash and copy.
  char *terminated = xstrndup(text, length);
  const char *interned = intern_terminated(terminated, std::strlen(terminated));
  std::free(terminated);
  return interned;
}

const char *strcache_intern_hashed(const char *text, size_t length,
                                   uint32_t hash) {
  return intern_with_hash(text, length, hash);
}

bool strcache_contains(const char *address) {
  return list_contains(strcache.with_room, address) ||
         list_contains(strcache.full, address);
}
