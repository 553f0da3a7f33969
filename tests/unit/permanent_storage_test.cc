#include "support/permanent_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Records are zeroed, aligned for pointers and 64-bit numbers, and never
// overlap, whether carved from a shared block or given one of their own.
TEST(permanent_storage_test, records_are_zeroed_aligned_and_apart) {
  std::vector<std::pair<char *, size_t>> records;
  for (size_t size : {1u, 3u, 8u, 80u, 20000u, 9u, 100000u, 16u, 65536u}) {
    auto *record = static_cast<char *>(permanent_alloc(size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 8, 0u) << size;
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(record[i], 0) << size;
    std::memset(record, 0xff, size);
    for (auto [other, other_size] : records)
      EXPECT_TRUE(record + size <= other || other + other_size <= record)
          << size << " overlaps " << other_size;
    records.emplace_back(record, size);
  }
  EXPECT_STREQ(permanent_text("abcdef", 3), "abc");
}

}  // namespace
