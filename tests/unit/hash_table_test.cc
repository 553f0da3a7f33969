/*
 * Tests the open-addressing hash table and the string hash and compare helpers. Most tests use
 * items whose primary hash is their key, so each test chooses the slot an item wants. The fixture
 * builds a table from a size hint of 13 in SetUp and releases it without freeing items in
 * TearDown. The items are owned by the fixture's vector, so the table holds only pointers. Tests
 * cover growth at the fill limit, deleted-slot reuse, replacement of equal items, the statistics
 * text, snapshots, iteration that removes items, and bulk insertion by stride.
 */
#include "support/hash_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// An item whose primary hash is its key, so a test decides which slot each
// item wants; the step is always 1 (next slot).
struct keyed_item {
  uint32_t key;
  int value;
};

// The slot wanted is hash & (slot_count - 1), so in 32 slots key 56 wants slot 24.
uint32_t key_hash(const void *item) {
  return static_cast<const keyed_item *>(item)->key;
}
uint32_t step_one(const void *) { return 1; }
// Returns 0 only for equal keys; the table needs only equality, not order.
int key_compare(const void *a, const void *b) {
  return static_cast<const keyed_item *>(a)->key ==
                 static_cast<const keyed_item *>(b)->key
             ? 0
             : 1;
}

class hash_table_test : public testing::Test {
 protected:
  void SetUp() override { init(13); }
  // Skips the release when slots is already null, as after a test that released the table itself.
  void TearDown() override {
    if (table.slots != nullptr) hash_table_release(&table, false);
  }
  void init(unsigned long hint) {
    hash_table_init(&table, hint, key_hash, step_one, key_compare);
  }
  // The unique_ptr keeps each item at a fixed address while the table holds it.
  keyed_item *make(uint32_t key, int value = 0) {
    items.push_back(std::make_unique<keyed_item>(keyed_item{key, value}));
    return items.back().get();
  }
  // Builds a stack item carrying only the key, which is enough for key_hash and key_compare.
  keyed_item *find(uint32_t key) {
    keyed_item probe{key, 0};
    return static_cast<keyed_item *>(hash_table_find(&table, &probe));
  }
  // Statistics go only to a stream, so they are written to a temporary file and read back.
  std::string stats() {
    FILE *stream = std::tmpfile();
    hash_table_print_stats(&table, stream);
    std::rewind(stream);
    std::string result;
    for (int c; (c = std::fgetc(stream)) != EOF;) result += char(c);
    std::fclose(stream);
    return result;
  }

  hash_table table{};
  std::vector<std::unique_ptr<keyed_item>> items;
};

// The slot count is the next power of two strictly above the hint (16 gives 32). The fill limit is
// slots - slots/16: 16 gives 15 and 32 gives 30.
TEST_F(hash_table_test, slot_count_is_next_power_of_two_above_hint) {
  struct {
    unsigned long hint;
    uint32_t slots;
  } cases[] = {{13, 16},   {15, 16},    {16, 32},     {23, 32},
               {107, 128}, {523, 1024}, {1000, 1024}, {8000, 8192}};
  for (auto c : cases) {
    hash_table_release(&table, false);
    init(c.hint);
    EXPECT_EQ(table.slot_count, c.slots) << "hint " << c.hint;
    EXPECT_EQ(table.fill_limit, c.slots - c.slots / 16);
    EXPECT_EQ(table.free_slots, c.slots);
  }
}

// 15 puts reach the limit of 15 and leave one free slot. The 16th put doubles the table and
// re-places all items, leaving 32 - 16 = 16 free.
TEST_F(hash_table_test, sixteenth_insertion_doubles_a_sixteen_slot_table) {
  for (uint32_t key = 0; key < 15; ++key) hash_table_put(&table, make(key));
  EXPECT_EQ(table.slot_count, 16u);
  EXPECT_EQ(table.free_slots, 1u);
  EXPECT_EQ(table.rebuilds, 0);

  hash_table_put(&table, make(15));
  EXPECT_EQ(table.slot_count, 32u);
  EXPECT_EQ(table.fill_limit, 30u);
  EXPECT_EQ(table.rebuilds, 1);
  EXPECT_EQ(table.item_count, 16);
  EXPECT_EQ(table.free_slots, 16u);
  for (uint32_t key = 0; key < 16; ++key) EXPECT_NE(find(key), nullptr) << key;
}

// The slot is probed in the 16-slot table, where 56 wants 56 & 15 = 8. put_at then grows the table
// and returns the item's new slot, 56 & 31 = 24.
TEST_F(hash_table_test, put_at_returns_the_items_slot_after_a_rebuild) {
  for (uint32_t key = 0; key < 15; ++key) hash_table_put(&table, make(key));
  keyed_item *last = make(56);
  void **slot = hash_table_probe(&table, last);
  void **placed = hash_table_put_at(&table, last, slot);
  EXPECT_EQ(table.slot_count, 32u);
  EXPECT_EQ(*placed, last);
  EXPECT_EQ(placed, &table.slots[56 & 31]);
}

// With a step of 1, b goes to slot 1. Removing a leaves a marker rather than an empty slot, so the
// search for 16 keeps going past slot 0. The marker is not counted as free, so reusing it for c
// leaves free_slots unchanged. Removing a again finds nothing and returns null.
TEST_F(hash_table_test, search_passes_deleted_slots_and_reuses_the_first) {
  // Keys 0, 16 and 32 all want slot 0 of the 16-slot table.
  keyed_item *a = make(0), *b = make(16), *c = make(32);
  hash_table_put(&table, a);
  hash_table_put(&table, b);
  EXPECT_EQ(table.slots[1], b);

  EXPECT_EQ(hash_table_remove(&table, a), a);
  EXPECT_EQ(table.slots[0], hash_deleted_marker);
  EXPECT_EQ(table.item_count, 1);
  EXPECT_EQ(find(0), nullptr);
  EXPECT_EQ(find(16), b) << "a live item behind a deleted slot is found";

  uint32_t free_before = table.free_slots;
  EXPECT_EQ(hash_table_put(&table, c), nullptr);
  EXPECT_EQ(table.slots[0], c) << "the first deleted slot on the path";
  EXPECT_EQ(table.free_slots, free_before) << "no empty slot was used";
  EXPECT_EQ(table.item_count, 2);
  EXPECT_EQ(hash_table_remove(&table, a), nullptr);
}

// Each removal leaves a marker that still uses up a free slot, so 15 rounds leave one free. The
// 16th put rebuilds at the same size because only one item is live, clearing every marker.
TEST_F(hash_table_test, alternating_put_and_remove_rebuilds_at_the_same_size) {
  for (uint32_t key = 0; key < 15; ++key) {
    hash_table_put(&table, make(key));
    hash_table_remove(&table, items.back().get());
  }
  EXPECT_EQ(table.free_slots, 1u);
  hash_table_put(&table, make(15));
  EXPECT_EQ(table.slot_count, 16u);
  EXPECT_EQ(table.free_slots, 15u);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_NE(table.slots[i], hash_deleted_marker) << i;
  // 16 puts, 15 removals, one placement while rebuilding.
  EXPECT_EQ(stats(), "Load=1/16=6%, Rehash=1, Collisions=0/32=0%");
  EXPECT_EQ(find(15), items.back().get());
}

TEST_F(hash_table_test,
       without_a_step_function_keys_of_one_first_slot_all_fit) {
  // Every key wants slot 5 of a 16-slot table; the step then comes from the
  // primary hash alone, and must still reach every slot.
  hash_table_release(&table, false);
  hash_table_init(
      &table, 13, [](const void *) { return 5u; }, nullptr, key_compare);
  // 14 items stay below the fill limit of 15, so the table keeps 16 slots.
  for (uint32_t key = 0; key < 14; ++key) hash_table_put(&table, make(key));
  for (uint32_t key = 0; key < 14; ++key) EXPECT_NE(find(key), nullptr) << key;
  EXPECT_EQ(table.slot_count, 16u);
  EXPECT_EQ(find(99), nullptr);
}

// The equal item takes the old one's slot, so the counts stay at one item and 15 free slots.
TEST_F(hash_table_test, put_of_an_equal_item_replaces_and_returns_the_old) {
  keyed_item *old_item = make(5, 1), *new_item = make(5, 2);
  EXPECT_EQ(hash_table_put(&table, old_item), nullptr);
  EXPECT_EQ(hash_table_put(&table, new_item), old_item);
  EXPECT_EQ(table.item_count, 1);
  EXPECT_EQ(table.free_slots, 15u);
  EXPECT_EQ(find(5), new_item);
}

// With no lookups, the collision rate prints as 0/0=0% instead of dividing by zero.
TEST_F(hash_table_test, stats_of_an_unsearched_table_divide_by_nothing) {
  EXPECT_EQ(stats(), "Load=0/16=0%, Rehash=0, Collisions=0/0=0%");
}

// Keys 3, 19 and 35 all want slot 3. The puts meet 0 + 1 + 2 items and find(19) meets 1, giving 4
// collisions over 5 lookups, or 80%. The load is 3/16 = 18.75%, printed as 19%.
TEST_F(hash_table_test, stats_count_collisions_against_lookups) {
  hash_table_put(&table, make(3));
  hash_table_put(&table, make(19));  // meets 3
  hash_table_put(&table, make(35));  // meets 3 and 19
  find(19);                          // meets 3
  find(3);
  EXPECT_EQ(stats(), "Load=3/16=19%, Rehash=0, Collisions=4/5=80%");
}

TEST_F(hash_table_test, snapshot_orders_and_terminates) {
  for (uint32_t key : {7u, 2u, 9u, 4u}) hash_table_put(&table, make(key));
  hash_table_remove(&table, find(9));
  // The comparator receives pointers to array entries, hence the cast to a pointer-to-pointer.
  auto by_key = [](const void *a, const void *b) {
    uint32_t x = (*static_cast<keyed_item *const *>(a))->key;
    uint32_t y = (*static_cast<keyed_item *const *>(b))->key;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  // The returned array is sorted, ends with null, leaves out the removed key 9, and is freed by
  // the caller with free.
  void **snapshot = hash_table_snapshot(&table, nullptr, by_key);
  std::vector<uint32_t> keys;
  for (void **p = snapshot; *p != nullptr; ++p)
    keys.push_back(static_cast<keyed_item *>(*p)->key);
  EXPECT_EQ(keys, (std::vector<uint32_t>{2, 4, 7}));
  std::free(snapshot);
}

// All 10 items are visited even though the callback removes the even ones as it goes.
TEST_F(hash_table_test, for_each_may_remove_the_items_it_visits) {
  for (uint32_t key = 0; key < 10; ++key) hash_table_put(&table, make(key));
  struct visit {
    hash_table *table;
    int seen;
  } state{&table, 0};
  hash_table_for_each_arg(
      &table,
      [](const void *item, void *arg) {
        auto *v = static_cast<visit *>(arg);
        v->seen += 1;
        if (static_cast<const keyed_item *>(item)->key % 2 == 0)
          hash_table_remove(v->table, item);
      },
      &state);
  EXPECT_EQ(state.seen, 10);
  EXPECT_EQ(table.item_count, 5);
  EXPECT_EQ(find(4), nullptr);
  EXPECT_NE(find(5), nullptr);
}

TEST_F(hash_table_test, put_array_stores_every_record_by_stride) {
  struct record {
    uint32_t key;  // key first, so a record reads as a keyed_item
    int value;
    char padding[20];
  } records[20];
  for (uint32_t i = 0; i < 20; ++i) records[i] = {i * 3, int(i), {}};
  // Arguments are base, count and record size. The 20 records pass the 16-slot fill limit of 15,
  // so the table grows to 32.
  hash_table_put_array(&table, records, 20, sizeof(record));
  EXPECT_EQ(table.item_count, 20);
  EXPECT_EQ(table.slot_count, 32u);
  for (uint32_t i = 0; i < 20; ++i)
    EXPECT_EQ(static_cast<void *>(find(i * 3)), &records[i]);
}

// Items are malloc'd because releasing with true frees them. Afterwards free_slots returns to the
// slot count and fill_limit to 0.
TEST_F(hash_table_test, release_frees_items_and_resets_counts) {
  for (uint32_t key = 0; key < 4; ++key) {
    auto *item = static_cast<keyed_item *>(std::malloc(sizeof(keyed_item)));
    *item = {key, 0};
    hash_table_put(&table, item);
  }
  hash_table_release(&table, true);
  EXPECT_EQ(table.slots, nullptr);
  EXPECT_EQ(table.item_count, 0);
  EXPECT_EQ(table.free_slots, 16u);
  EXPECT_EQ(table.fill_limit, 0u);
}

TEST(string_hash_test, similar_names_spread_over_the_slots) {
  // Generated names differ in a digit or two; the weak sum-of-shifted-bytes
  // hash put most of them on a few slots.  With 4096 names in 8192 slots a
  // good hash leaves few shared low 13 bits, whichever half is used.
  std::set<uint32_t> primaries, steps;
  for (int i = 0; i < 4096; ++i) {
    std::string name = "out/obj" + std::to_string(i) + ".o";
    // & 8191 keeps the low 13 bits, one of 8192 slots.
    primaries.insert(string_hash_primary(name.c_str()) & 8191);
    steps.insert(string_hash_step(name.c_str()) & 8191);
  }
  EXPECT_GT(primaries.size(), 3000u);
  EXPECT_GT(steps.size(), 3000u);
}

// The counted forms hash only the first n bytes, so the appended tail must not change either hash.
TEST(string_hash_test, counted_forms_hash_a_prefix_like_the_whole_string) {
  const char *samples[] = {"a", "az", "CFLAGS", "$(foo)", "\xe9t\xe9"};
  for (const char *s : samples) {
    std::string longer = std::string(s) + "qX\x80";
    EXPECT_EQ(string_hash_primary_n(longer.c_str(), strlen(s)),
              string_hash_primary(s))
        << s;
    EXPECT_EQ(string_hash_step_n(longer.c_str(), strlen(s)),
              string_hash_step(s))
        << s;
  }
}

// Bytes compare as unsigned, so a byte of 0xE9 sorts after 'z'. When one string is a prefix of the
// other, the counted form returns the length difference: 3 - 2 = 1 and 2 - 4 = -2.
TEST(string_compare_test, orders_by_unsigned_bytes_then_length) {
  char same[] = "abc";
  EXPECT_EQ(string_compare(same, same), 0);
  EXPECT_EQ(string_compare("abc", "abc"), 0);
  EXPECT_EQ(string_compare("abc", "abd"), -1);
  EXPECT_EQ(string_compare("abd", "abc"), 1);
  EXPECT_EQ(string_compare("\xe9", "z"), 1);
  EXPECT_EQ(string_compare("ab", "abc"), -1);

  EXPECT_EQ(string_compare_n("abcd", 2, "abxy", 2), 0);
  EXPECT_EQ(string_compare_n("abc", 3, "ab", 2), 1);
  EXPECT_EQ(string_compare_n("ab", 2, "abcd", 4), -2);
  EXPECT_EQ(string_compare_n("ab", 2, "ac", 2), -1);
  EXPECT_EQ(string_compare_n("\xe9", 1, "z", 1), 1);
}

// The string item functions treat items as C strings, so a separate array with the same text finds
// "alpha". The release passes false because the items are literals.
TEST(string_compare_test, string_items_work_as_table_keys) {
  hash_table table;
  hash_table_init(&table, 13, string_item_hash_primary, string_item_hash_step,
                  string_item_compare);
  hash_table_put(&table, "alpha");
  hash_table_put(&table, "beta");
  char key[] = "alpha";
  EXPECT_STREQ(static_cast<const char *>(hash_table_find(&table, key)),
               "alpha");
  EXPECT_EQ(hash_table_find(&table, "gamma"), nullptr);
  hash_table_release(&table, false);
}

}  // namespace
