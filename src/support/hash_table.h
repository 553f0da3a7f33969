// Open-addressing hash table of item pointers with double hashing.  Every
// symbol table of the program is one of these; the probing, growth and
// counters are fixed because the data-base dump prints them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

using hash_function = uint32_t (*)(const void *item);
using hash_compare_function = int (*)(const void *a, const void *b);
using hash_map_function = void (*)(const void *item);
using hash_map_arg_function = void (*)(const void *item, void *arg);

struct hash_table {
  void **slots;
  hash_function primary_hash;
  hash_function step_hash;
  hash_compare_function compare;
  uint32_t slot_count;  // always a power of two
  uint32_t fill_limit;  // slot_count - slot_count/16
  int32_t item_count;   // live items
  uint32_t free_slots;  // never-used slots since the array was built
  int32_t collisions;   // probes that met a different live key
  int32_t lookups;      // slot searches, rebuilds included
  int32_t rebuilds;
};

// The value of a slot whose item was removed; no item has this address.
extern void *const hash_deleted_marker;

inline bool hash_slot_is_vacant(void *const *slot) {
  return *slot == nullptr || *slot == hash_deleted_marker;
}

// `step_hash` may be null: the probe step then comes from the primary hash.
void hash_table_init(hash_table *table, unsigned long size_hint,
                     hash_function primary_hash, hash_function step_hash,
                     hash_compare_function compare);
void **hash_table_probe(hash_table *table, const void *key);
// The same, for a caller that has the key's primary hash already (it must
// be what the table's primary hash function gives for the key).
void **hash_table_probe_hashed(hash_table *table, const void *key,
                               uint32_t hash);
void *hash_table_find(hash_table *table, const void *key);
void *hash_table_put(hash_table *table, const void *item);
void **hash_table_put_at(hash_table *table, const void *item, void **slot);
void hash_table_put_array(hash_table *table, const void *first, size_t count,
                          size_t stride);
void *hash_table_remove(hash_table *table, const void *key);
void *hash_table_remove_at(hash_table *table, void **slot);
void hash_table_release(hash_table *table, bool free_items);
void hash_table_for_each(hash_table *table, hash_map_function function);
void hash_table_for_each_arg(hash_table *table, hash_map_arg_function function,
                             void *arg);
void **hash_table_snapshot(hash_table *table, void **destination,
                           int (*ordering)(const void *, const void *));
void hash_table_print_stats(hash_table *table, FILE *stream);

// String hashes shared by the users of the table.
uint32_t string_hash_primary(const char *text);
uint32_t string_hash_step(const char *text);
uint32_t string_hash_primary_n(const char *text, size_t n);
uint32_t string_hash_step_n(const char *text, size_t n);
int string_compare(const char *a, const char *b);
int string_compare_n(const char *a, size_t a_length, const char *b,
                     size_t b_length);
// The same three for tables whose items are the NUL-terminated texts
// themselves (the string cache, sets of words).
uint32_t string_item_hash_primary(const void *item);
uint32_t string_item_hash_step(const void *item);
int string_item_compare(const void *a, const void *b);
