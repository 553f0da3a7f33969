/*
 * Tests the small text helpers: word and blank scanning, bounded character search, buffer joining,
 * byte-order and case-folding comparisons, padding output and freeing a linked chain. The join
 * cases share the global join buffer, so a fixture saves it, starts each case from an empty buffer
 * and restores it afterwards. The growth arithmetic can then be checked from a known start.
 * Freeing is checked by reading the heap's byte count before and after. Under AddressSanitizer
 * that count comes from the sanitizer's own counter, because it serves the allocations itself.
 */
#include "support/text.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not installed with every
// compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Blanks before a word are skipped, the word's start is returned and its length stored, and the
// cursor moves to the byte after the word. In "  a\tbb " the first word is 'a' at offset 2 with
// length 1. The second is "bb" at offset 4 with length 2, which leaves the cursor on the trailing
// space at offset 6. After the last word the call returns null.
TEST(next_word_test, walks_blank_separated_words) {
  const char *text = "  a\tbb ";
  const char *cursor = text;
  size_t length = 0;
  EXPECT_EQ(next_word(&cursor, &length), text + 2);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(next_word(&cursor, &length), text + 4);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(cursor, text + 6);
  EXPECT_EQ(next_word(&cursor, &length), nullptr);
  EXPECT_EQ(cursor, text + 6) << "the cursor stays at the end of the last word";
}

// A newline is not a blank here, so "x\ny" is one word and the cursor stops at the space before
// 'z'. A null length pointer is accepted, and the returned pointer is still the word's start.
TEST(next_word_test, newline_belongs_to_the_word_and_length_is_optional) {
  const char *cursor = "x\ny z";
  EXPECT_STREQ(next_word(&cursor, nullptr), "x\ny z");
  EXPECT_STREQ(cursor, " z");
}

TEST(scan_test, blanks_are_only_space_and_tab) {
  EXPECT_STREQ(skip_blanks(" \t \tx y"), "x y");
  EXPECT_STREQ(skip_blanks("\n x"), "\n x");
  EXPECT_STREQ(skip_blanks(""), "");
  EXPECT_STREQ(word_end("ab\tc"), "\tc");
  EXPECT_STREQ(word_end("ab\rc d"), " d");
  EXPECT_STREQ(word_end("abc"), "");
}

TEST(scan_test, find_char_in_range_stops_before_the_end) {
  const char *text = "a:b:c";
  EXPECT_EQ(find_char_in_range(text, text + 1, ':'), nullptr);
  EXPECT_EQ(find_char_in_range(text, text + 2, ':'), text + 1);
  EXPECT_EQ(find_char_in_range(text + 2, text + 5, ':'), text + 3);
  EXPECT_EQ(find_char_in_range(text, text, 'a'), nullptr);
  // 0xE9 is above 127, so this finds it only if the byte compare gives the same result whether
  // plain char is signed or unsigned.
  const char high[] = "x\xe9y";
  EXPECT_EQ(find_char_in_range(high, high + 3, '\xe9'), high + 1);
}

// Each case starts from a buffer that was never used.
class join_texts_test : public testing::Test {
 protected:
  // Each case starts from a zeroed buffer, so the capacities it expects are traced from the fresh
  // state. TearDown frees whatever the case grew and then puts back the buffer the program had
  // before.
  void SetUp() override {
    saved = join_buffer;
    join_buffer = join_buffer_state{};
  }
  void TearDown() override {
    std::free(join_buffer.text);
    join_buffer = saved;
  }
  join_buffer_state saved;
};

// Both texts are empty, so the only growth is the one that makes room for the NUL. A fresh buffer
// counts as 60, and 60 * 2 = 120.
TEST_F(join_texts_test, empty_texts_grow_a_fresh_buffer_once_for_the_nul) {
  EXPECT_STREQ(join_texts(2, "", ""), "");
  EXPECT_EQ(join_buffer.capacity, 120u);
}

TEST_F(join_texts_test, grows_by_twice_the_capacity_plus_twice_the_text) {
  std::string long_text(200, 'x');
  // "ab" takes a fresh buffer to 60 * 2 + 2 * 2 = 124, the long text to
  // 124 * 2 + 2 * 200 = 648.
  EXPECT_EQ(std::string(join_texts(2, "ab", long_text.c_str())),
            "ab" + long_text);
  EXPECT_EQ(join_buffer.capacity, 648u);

  // 648 bytes fit the 648-byte buffer exactly, so only the NUL forces growth. That step has no
  // text term, as in the empty case: 648 * 2 = 1296.
  std::string exact(648, 'y');
  EXPECT_EQ(std::string(join_texts(1, exact.c_str())), exact);
  EXPECT_EQ(join_buffer.capacity, 1296u) << "doubled to hold the NUL";

  EXPECT_STREQ(join_texts(3, "a", "/", "b.c"), "a/b.c");
  EXPECT_EQ(join_buffer.capacity, 1296u) << "the buffer is reused";
}

// qsort hands the comparator pointers to the array's elements, which are char pointers. Under
// unsigned order 'Z' (0x5A) comes before 'a', and "a" sorts before "ab" because it is a prefix.
// The text starting with 0xE9 comes last.
TEST(compare_test, texts_sort_by_unsigned_bytes) {
  std::vector<const char *> texts = {"b", "\xe9t\xe9", "a", "ab", "Z"};
  std::qsort(texts.data(), texts.size(), sizeof(const char *),
             compare_texts_for_sort);
  std::vector<std::string> sorted(texts.begin(), texts.end());
  EXPECT_EQ(sorted,
            (std::vector<std::string>{"Z", "a", "ab", "b", "\xe9t\xe9"}));
}

// Only the sign of each result is checked, and every case goes through the same loop. "a\0x" and
// "a\0y" compare equal at n = 3 because the compare stops at the NUL. '[' and '{' differ by 0x20
// just as letter cases do, and so do 0xC9 and 0xE9, yet neither pair is folded together. With n =
// 0 nothing is compared.
TEST(compare_test, n_ignoring_case) {
  struct {
    const char *a, *b;
    size_t n;
    int sign;
  } cases[] = {
      {"ABC", "abd", 2, 0},
      {"ABC", "abd", 3, -1},
      {"Makefile", "MAKEFILE", 8, 0},
      {"ab", "abc", 5, -1},
      {"abc", "ab", 5, 1},
      {"a\0x", "a\0y", 3, 0},
      {"", "", 4, 0},
      {"x", "y", 0, 0},
      {"[", "{", 1, -1},
      {"\xc9", "\xe9", 1, -1},
  };
  for (auto c : cases) {
    int result = compare_n_ignoring_case(c.a, c.b, c.n);
    EXPECT_EQ((result > 0) - (result < 0), c.sign)
        << c.a << " vs " << c.b << " n=" << c.n;
  }
  // The value is the difference of the first differing bytes after folding: 'D' folds to 'd',
  // giving 'c' - 'd' = -1.
  EXPECT_EQ(compare_n_ignoring_case("abc", "abD", 3), 'c' - 'd');
}

// stdout is captured, so the '|' shows exactly where the blanks end. print_spaces(0) adds nothing,
// which leaves three spaces and then the bar.
TEST(print_spaces_test, writes_exactly_n_blanks) {
  testing::internal::CaptureStdout();
  print_spaces(3);
  std::fputc('|', stdout);
  print_spaces(0);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "   |");
}

// Bytes the heap has handed out and not taken back.
size_t heap_bytes_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Each record is about 1 KB and is pushed onto the front of the chain, so three of them move the
// heap count by a clear amount. free_chain follows next until null. The count returning exactly to
// `before` shows that each record was freed and nothing else was. A null chain must leave the
// count alone.
TEST(free_chain_test, frees_every_record_of_the_chain) {
  struct record {
    record *next;
    char payload[1000];
  };
  const size_t before = heap_bytes_in_use();
  record *chain = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto *r = static_cast<record *>(std::malloc(sizeof(record)));
    r->next = chain;
    chain = r;
  }
  // ASSERT_GE rather than EQ, because the allocator may add its own overhead to each block.
  ASSERT_GE(heap_bytes_in_use(), before + 3 * sizeof(record));
  free_chain(chain);
  EXPECT_EQ(heap_bytes_in_use(), before);  // all three records, no more
  free_chain(nullptr);
  EXPECT_EQ(heap_bytes_in_use(), before);
}

}  // namespace
