// Interned strings: every distinct text is stored once for the whole run and
// its address is its identity.  Interned texts are never freed or changed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/hash_table.h"

// One block of string storage; the strings follow the header back to back,
// each with its NUL.  The fields are wide enough for a text of any length.
struct strcache_buffer {
  strcache_buffer *next;  // link in its list
  size_t used;            // bytes of the storage already taken
  size_t room;            // bytes still free
  size_t count;           // strings stored in it
  char *storage() { return reinterpret_cast<char *>(this + 1); }
};

// Storage size of the first buffers; larger texts raise it in steps of 8192.
constexpr size_t strcache_initial_buffer_size = 8174;

struct strcache_state {
  strcache_buffer *with_room = nullptr;  // newest first; the first is current
  strcache_buffer *full = nullptr;       // buffers too full for an average text
  size_t buffer_size = strcache_initial_buffer_size;  // storage of new buffers
  unsigned long buffers_created = 0;
  unsigned long strings_stored = 0;
  unsigned long bytes_stored = 0;  // strings with their terminators
  unsigned long lookups = 0;
  hash_table table{};
};
extern strcache_state strcache;

void strcache_setup();
const char *strcache_intern(const char *text);
const char *strcache_intern_len(const char *text, size_t length);
// For a caller that hashed the text already (the name can then be looked
// up elsewhere with the same hash): `text` is NUL-terminated after `length`
// characters, holds no other NUL, and `hash` is string_hash_primary_n of it.
const char *strcache_intern_hashed(const char *text, size_t length,
                                   uint32_t hash);
bool strcache_contains(const char *address);
void strcache_report(const char *prefix);
