/*
 * Checks the allocation wrappers: zero-byte requests still return writable storage, xcalloc zeroes
 * its block, xrealloc keeps the contents while growing, xstrndup copies at most n bytes and stops
 * at an embedded NUL, and an impossible size ends the process with status 2. Every block is
 * released with std::free.
 */
#include "support/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// An impossible request must reach the wrappers' own failure path, not end
// in the address sanitizer's report, so the test below runs in every build.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options() {
  // Makes the sanitizer's allocator return null for an impossible size, so the wrapper's own exit
  // path runs.
  return "allocator_may_return_null=1";
}
#endif

namespace {

TEST(memory_test, zero_sized_requests_give_usable_storage) {
  char *a = static_cast<char *>(xmalloc(0));
  char *b = static_cast<char *>(xcalloc(0));
  char *c = static_cast<char *>(xrealloc(nullptr, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  *a = 'x';
  EXPECT_EQ(*b, 0);
  *c = 'y';
  c = static_cast<char *>(xrealloc(c, 0));
  ASSERT_NE(c, nullptr);
  std::free(a);
  std::free(b);
  std::free(c);
}

TEST(memory_test, xcalloc_zeroes_and_xrealloc_keeps_contents) {
  auto *block = static_cast<unsigned char *>(xcalloc(64));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
  std::memcpy(block, "keep", 5);
  block = static_cast<unsigned char *>(xrealloc(block, 4096));
  EXPECT_STREQ(reinterpret_cast<char *>(block), "keep");
  std::free(block);
}

TEST(memory_test, string_copies) {
  char *copy = xstrdup("main.c");
  EXPECT_STREQ(copy, "main.c");
  std::free(copy);
  struct {
    const char *text;
    size_t n;
    const char *expected;
  } cases[] = {
      {"abcdef", 3, "abc"}, {"ab", 5, "ab"}, {"a\0bc", 4, "a"}, {"abc", 0, ""}};
  for (auto c : cases) {
    char *prefix = xstrndup(c.text, c.n);
    EXPECT_STREQ(prefix, c.expected) << c.text << " n=" << c.n;
    std::free(prefix);
  }
}

TEST(memory_test, failed_allocation_stops_the_program) {
  // SIZE_MAX cannot be satisfied; EXPECT_EXIT runs each call in a child process and matches the
  // message on standard error.
  EXPECT_EXIT(xmalloc(SIZE_MAX), testing::ExitedWithCode(2),
              "virtual memory exhausted");
  EXPECT_EXIT(xrealloc(nullptr, SIZE_MAX), testing::ExitedWithCode(2),
              "virtual memory exhausted");
  EXPECT_EXIT(xcalloc(SIZE_MAX), testing::ExitedWithCode(2),
              "virtual memory exhausted");
}

}  // namespace
