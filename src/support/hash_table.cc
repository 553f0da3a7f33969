// Open addressing with double hashing over a power-of-two slot array.  The
// second hash is computed only when the first slot does not settle a search,
// and at least a sixteenth of the slots stay empty so every search ends.
// Behind the slots, in the same allocation, each slot has a one-byte tag
// taken from its item's primary hash: a search compares keys only where
// the tags agree (one in 256 of the other items), which keeps long probe
// sequences in a full table cheap for a byte per slot.
#include "support/hash_table.h"

#include <cstdlib>
#include <cstring>

#include "support/memory.h"

namespace {

// Its address is the marker; no item can live there.
char deleted_marker_object;

// The counters are 32-bit; a long run may pass 2^31 lookups, so they count
// with unsigned (wrapping) arithmetic.
void count_one(int32_t &counter) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

void **allocate_slots(uint32_t slot_count) {
  return static_cast<void **>(
      xcalloc((sizeof(void *) + sizeof(uint8_t)) * slot_count));
}

uint8_t *tags_of(const hash_table *table) {
  return reinterpret_cast<uint8_t *>(table->slots + table->slot_count);
}

// The high bits: the low ones choose the first slot, so they are alike
// along a probe sequence.
uint8_t tag_of(uint32_t hash) { return static_cast<uint8_t>(hash >> 24); }

// The last search: storing into the slot it found, before any other search,
// stores an item of the key it hashed, so the hash need not be computed
// again for the slot's tag (hashing a name means reading all of it).
struct last_search {
  const hash_table *table = nullptr;
  void **slot = nullptr;
  int32_t lookups = 0;  // the table's count right after that search
  uint32_t hash = 0;
};

last_search last;

uint32_t hash_for_store(const hash_table *table, const void *item,
                        void **slot) {
  if (last.table == table && last.slot == slot &&
      last.lookups == table->lookups)
    return last.hash;
  return table->primary_hash(item);
}

void **find_slot(hash_table *table, const void *key, uint32_t hash);

// The probe step, odd so that it visits every slot.  A table without a
// step function takes it from the primary hash turned halfway round: its
// high bits, which do not choose the first slot, so keys that share a
// first slot still part ways, without hashing the key a second time.
uint32_t step_for(const hash_table *table, const void *key, uint32_t hash) {
  if (table->step_hash) return table->step_hash(key) | 1;
  return ((hash >> 16) | (hash << 16)) | 1;
}

// The slot for `key`, whose primary hash is `hash`.
void **probe_with_hash(hash_table *table, const void *key, uint32_t hash) {
  void **slot = find_slot(table, key, hash);
  last = {table, slot, table->lookups, hash};
  return slot;
}

void **find_slot(hash_table *table, const void *key, uint32_t hash) {
  uint32_t mask = table->slot_count - 1;
  uint32_t index = hash & mask;
  const uint8_t *tags = tags_of(table);
  const uint8_t tag = tag_of(hash);
  uint32_t step = 0;
  void **first_deleted = nullptr;
  count_one(table->lookups);
  for (;;) {
    void **slot = &table->slots[index];
    void *item = *slot;
    if (item == nullptr) return first_deleted != nullptr ? first_deleted : slot;
    if (item == hash_deleted_marker) {
      if (first_deleted == nullptr) first_deleted = slot;
    } else if (item == key ||
               (tags[index] == tag && table->compare(key, item) == 0)) {
      return slot;
    } else {
      count_one(table->collisions);
    }
    if (step == 0) step = step_for(table, key, hash);
    index = (index + step) & mask;
  }
}

// The slot of an item being moved into a rebuilt array: the array has no
// deleted slots and no other item of the same key, so the first empty slot
// on the item's path is the one a search would find.  Counted as a search
// is: one lookup, and a collision for each occupied slot passed.
void **place_distinct(hash_table *table, const void *item, uint32_t hash) {
  uint32_t mask = table->slot_count - 1;
  uint32_t index = hash & mask;
  count_one(table->lookups);
  if (table->slots[index] != nullptr) {
    uint32_t step = step_for(table, item, hash);
    do {
      count_one(table->collisions);
      index = (index + step) & mask;
    } while (table->slots[index] != nullptr);
  }
  return &table->slots[index];
}

uint32_t fill_limit_for(uint32_t slot_count) {
  return slot_count - slot_count / 16;
}

// Doubles the array when the live items alone reach the limit; otherwise only
// clears out the deleted markers at the same size.
void rebuild(hash_table *table) {
  void **old_slots = table->slots;
  uint32_t old_count = table->slot_count;
  uint32_t new_count = old_count;
  if (static_cast<uint32_t>(table->item_count) >= table->fill_limit)
    new_count *= 2;
  // Allocated before the table changes: running out of memory here ends
  // the program, whose clean-up still walks this table.
  void **new_slots = allocate_slots(new_count);
  count_one(table->rebuilds);
  table->slot_count = new_count;
  table->fill_limit = fill_limit_for(new_count);
  table->slots = new_slots;
  for (uint32_t i = 0; i < old_count; ++i) {
    void *item = old_slots[i];
    if (item != nullptr && item != hash_deleted_marker) {
      uint32_t hash = table->primary_hash(item);
      void **slot = place_distinct(table, item, hash);
      *slot = item;
      tags_of(table)[slot - table->slots] = tag_of(hash);
    }
  }
  table->free_slots =
      table->slot_count - static_cast<uint32_t>(table->item_count);
  std::free(old_slots);
}

// Stores into a vacant or matching slot; true when the table was rebuilt
// (so the slot pointer is no longer valid).
bool store(hash_table *table, const void *item, void **slot) {
  if (hash_slot_is_vacant(slot)) {
    count_one(table->item_count);
    if (*slot == nullptr) table->free_slots -= 1;
  }
  uint32_t hash = hash_for_store(table, item, slot);
  *slot = const_cast<void *>(item);
  tags_of(table)[slot - table->slots] = tag_of(hash);
  if (table->free_slots < table->slot_count - table->fill_limit) {
    rebuild(table);
    return true;
  }
  return false;
}

}  // namespace

void *const hash_deleted_marker = &deleted_marker_object;

void hash_table_init(hash_table *table, unsigned long size_hint,
                     hash_function primary_hash, hash_function step_hash,
                     hash_compare_function compare) {
  // The smallest power of two strictly above the hint.
  uint32_t x = static_cast<uint32_t>(size_hint);
  x |= x >> 1;
  x |= x >> 2;
  x |= x >> 4;
  x |= x >> 8;
  x |= x >> 16;
  table->slot_count = x + 1;
  table->slots = allocate_slots(table->slot_count);
  table->primary_hash = primary_hash;
  table->step_hash = step_hash;
  table->compare = compare;
  table->fill_limit = fill_limit_for(table->slot_count);
  table->free_slots = table->slot_count;
  table->item_count = 0;
  table->collisions = 0;
  table->lookups = 0;
  table->rebuilds = 0;
}

void **hash_table_probe(hash_table *table, const void *key) {
  return probe_with_hash(table, key, table->primary_hash(key));
}

void **hash_table_probe_hashed(hash_table *table, const void *key,
                               uint32_t hash) {
  return probe_with_hash(table, key, hash);
}

void *hash_table_find(hash_table *table, const void *key) {
  void **slot = hash_table_probe(table, key);
  return hash_slot_is_vacant(slot) ? nullptr : *slot;
}

void *hash_table_put(hash_table *table, const void *item) {
  void **slot = hash_table_probe(table, item);
  void *previous = hash_slot_is_vacant(slot) ? nullptr : *slot;
  store(table, item, slot);
  return previous;
}

void **hash_table_put_at(hash_table *table, const void *item, void **slot) {
  if (store(table, item, slot)) return hash_table_probe(table, item);
  return slot;
}

void hash_table_put_array(hash_table *table, const void *first, size_t count,
                          size_t stride) {
  const char *record = static_cast<const char *>(first);
  for (size_t i = 0; i < count; ++i, record += stride)
    store(table, record, hash_table_probe(table, record));
}

void *hash_table_remove(hash_table *table, const void *key) {
  return hash_table_remove_at(table, hash_table_probe(table, key));
}

void *hash_table_remove_at(hash_table *table, void **slot) {
  if (hash_slot_is_vacant(slot)) return nullptr;
  void *item = *slot;
  *slot = hash_deleted_marker;
  table->item_count -= 1;
  return item;
}

void hash_table_release(hash_table *table, bool free_items) {
  if (free_items) {
    for (uint32_t i = 0; i < table->slot_count; ++i) {
      if (!hash_slot_is_vacant(&table->slots[i])) std::free(table->slots[i]);
      table->slots[i] = nullptr;
    }
  }
  table->item_count = 0;
  table->free_slots = table->slot_count;
  std::free(table->slots);
  table->slots = nullptr;
  table->fill_limit = 0;
}

void hash_table_for_each(hash_table *table, hash_map_function function) {
  for (uint32_t i = 0; i < table->slot_count; ++i)
    if (!hash_slot_is_vacant(&table->slots[i])) function(table->slots[i]);
}

void hash_table_for_each_arg(hash_table *table, hash_map_arg_function function,
                             void *arg) {
  for (uint32_t i = 0; i < table->slot_count; ++i)
    if (!hash_slot_is_vacant(&table->slots[i])) function(table->slots[i], arg);
}

void **hash_table_snapshot(hash_table *table, void **destination,
                           int (*ordering)(const void *, const void *)) {
  size_t count = static_cast<size_t>(table->item_count);
  if (destination == nullptr)
    destination = static_cast<void **>(xmalloc(sizeof(void *) * (count + 1)));
  size_t filled = 0;
  for (uint32_t i = 0; i < table->slot_count; ++i)
    if (!hash_slot_is_vacant(&table->slots[i]))
      destination[filled++] = table->slots[i];
  destination[filled] = nullptr;
  if (ordering != nullptr)
    std::qsort(destination, filled, sizeof(void *), ordering);
  return destination;
}

void hash_table_print_stats(hash_table *table, FILE *stream) {
  // The counters are shown as unsigned so a wrapped one still reads right.
  uint32_t items = static_cast<uint32_t>(table->item_count);
  uint32_t collisions = static_cast<uint32_t>(table->collisions);
  uint32_t lookups = static_cast<uint32_t>(table->lookups);
  std::fprintf(stream, "Load=%lu/%lu=%.0f%%, ",
               static_cast<unsigned long>(items),
               static_cast<unsigned long>(table->slot_count),
               100.0 * items / table->slot_count);
  std::fprintf(stream, "Rehash=%d, ", static_cast<int>(table->rebuilds));
  std::fprintf(stream, "Collisions=%lu/%lu=%.0f%%",
               static_cast<unsigned long>(collisions),
               static_cast<unsigned long>(lookups),
               lookups == 0 ? 0.0 : 100.0 * collisions / lookups);
}

namespace {

uint64_t load32(const unsigned char *p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// The last `n` (< 8) bytes as one number, byte i in bits 8i to 8i+7 (the
// way the full words are read); from four bytes on, two overlapping loads
// take the place of a loop over them.
uint64_t tail_word(const unsigned char *p, size_t n) {
  if (n >= 4) return load32(p) | load32(p + n - 4) >> (8 * (8 - n)) << 32;
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i) tail |= uint64_t{p[i]} << (8 * i);
  return tail;
}

// One 64-bit hash of a byte range, read eight bytes at a time: each word is
// mixed in by a multiply and a shift, and the end is avalanched, so names
// that differ in one character (t1.o, t2.o ...) spread over the whole table.
// The primary hash is its low half and the step its high half, so both
// come from one pass and the counted and NUL-terminated forms agree.  Kept
// within each caller: for a short name a call would cost a fifth more.
[[gnu::always_inline]] inline uint64_t hash_bytes(const char *text, size_t n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  uint64_t hash = 0x9e3779b97f4a7c15ull ^ (n * 0xff51afd7ed558ccdull);
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    hash = (hash ^ word) * 0xff51afd7ed558ccdull;
    hash ^= hash >> 32;
  }
  hash = (hash ^ tail_word(p, n)) * 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 29;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 32;
  return hash;
}

}  // namespace

uint32_t string_hash_primary(const char *text) {
  return static_cast<uint32_t>(hash_bytes(text, std::strlen(text)));
}

uint32_t string_hash_step(const char *text) {
  return static_cast<uint32_t>(hash_bytes(text, std::strlen(text)) >> 32);
}

uint32_t string_hash_primary_n(const char *text, size_t n) {
  return static_cast<uint32_t>(hash_bytes(text, n));
}

uint32_t string_hash_step_n(const char *text, size_t n) {
  return static_cast<uint32_t>(hash_bytes(text, n) >> 32);
}

int string_compare(const char *a, const char *b) {
  if (a == b) return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
  for (; *p == *q; ++p, ++q)
    if (*p == 0) return 0;
  return *p < *q ? -1 : 1;
}

int string_compare_n(const char *a, size_t a_length, const char *b,
                     size_t b_length) {
  if (a_length != b_length)
    return a_length < b_length ? -static_cast<int>(b_length - a_length)
                               : static_cast<int>(a_length - b_length);
  if (a == b) return 0;
  int order = std::memcmp(a, b, a_length);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

uint32_t string_item_hash_primary(const void *item) {
  return string_hash_primary(static_cast<const char *>(item));
}

uint32_t string_item_hash_step(const void *item) {
  return string_hash_step(static_cast<const char *>(item));
}

int string_item_compare(const void *a, const void *b) {
  return string_compare(static_cast<const char *>(a),
                        static_cast<const char *>(b));
}
