/*
 * Checks the string cache: interning gives back one shared copy per distinct text, texts land in
 * buffers whose size grows when a text does not fit, a buffer left with too little room moves from
 * the with_room list to the full list, and strcache_report prints the counters exactly. The
 * fixture swaps in an empty cache for each test and puts the program's own one back afterwards, so
 * every expected size, list and counter starts from zero.
 */
#include "support/strcache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each test runs on a fresh cache; the one the rest of the program uses is
// put back afterwards, so texts interned elsewhere stay valid.
class strcache_test : public testing::Test {
 protected:
  void SetUp() override {
    saved = strcache;
    strcache = strcache_state{};
    strcache_setup();
  }
  // Frees every buffer on both lists and the test's hash table, then restores the saved cache by
  // assignment.
  void TearDown() override {
    for (strcache_buffer *list : {strcache.with_room, strcache.full}) {
      while (list != nullptr) {
        strcache_buffer *next = list->next;
        std::free(list);
        list = next;
      }
    }
    hash_table_release(&strcache.table, false);
    strcache = saved;
  }
  static std::string report() {
    testing::internal::CaptureStdout();
    strcache_report("#");
    return testing::internal::GetCapturedStdout();
  }
  // Text storage starts right after the buffer header, at buffer + 1, and a pointer counts only
  // within the first used bytes.
  static bool stored_in(const strcache_buffer *buffer, const char *text) {
    auto *storage = reinterpret_cast<const char *>(buffer + 1);
    return text >= storage && text < storage + buffer->used;
  }

  strcache_state saved;
};

// The second call passes a different temporary with equal text, so equal pointers show a lookup
// hit; one hit in two lookups reports 50%.
TEST_F(strcache_test, interning_twice_stores_once_and_counts_a_hit) {
  std::string text = "main.o";
  const char *first = strcache_intern(text.c_str());
  const char *second = strcache_intern(std::string("main.o").c_str());
  EXPECT_EQ(first, second);
  EXPECT_NE(first, text.c_str());
  EXPECT_STREQ(first, "main.o");
  EXPECT_EQ(strcache.strings_stored, 1u);
  EXPECT_EQ(strcache.lookups, 2u);
  EXPECT_NE(report().find("hit rate = 50%"), std::string::npos);
}

// Only the first three characters are stored, and later lookups of "abc" find that entry, so one
// string is stored over all three calls.
TEST_F(strcache_test, intern_len_interns_the_prefix_only) {
  const char *abc = strcache_intern_len("abcdef", 3);
  EXPECT_STREQ(abc, "abc");
  EXPECT_EQ(strcache_intern("abc"), abc);
  EXPECT_EQ(strcache_intern_len("abc", 3), abc) << "already terminated";
  EXPECT_EQ(strcache.strings_stored, 1u);
}

TEST_F(strcache_test, contains_only_the_used_part_of_its_buffers) {
  const char *name = strcache_intern("foo.c");
  char outside[] = "foo.c";
  EXPECT_TRUE(strcache_contains(name));
  // name + 5 is the stored terminator, still inside the used part; name + 6 lies past it.
  EXPECT_TRUE(strcache_contains(name + 5));
  EXPECT_FALSE(strcache_contains(name + 6)) << "past the used part";
  EXPECT_FALSE(strcache_contains(outside));
}

// 8173 characters plus the terminator take exactly 8174 bytes and fit. One more character needs
// 8175, so the size grows to 8192 + 8174 and a second buffer is made.
TEST_F(strcache_test, largest_text_of_the_initial_size_fits_one_more_grows) {
  const char *fits = strcache_intern(std::string(8173, 'a').c_str());
  EXPECT_EQ(strcache.buffer_size, 8174u);
  EXPECT_EQ(std::string(fits), std::string(8173, 'a'));

  const char *grows = strcache_intern(std::string(8174, 'b').c_str());
  EXPECT_EQ(strcache.buffer_size, 8192u + 8174u);
  EXPECT_EQ(std::string(grows), std::string(8174, 'b'));
  EXPECT_EQ(strcache.buffers_created, 2u);
}

// The numbers "0" to "99" take 290 bytes of the first buffer. 9001 bytes exceed 8174, so a
// 16366-byte buffer goes to the head of with_room and takes the next short text.
TEST_F(strcache_test, long_text_gets_a_larger_buffer_that_short_ones_share) {
  for (int i = 0; i < 100; ++i) strcache_intern(std::to_string(i).c_str());
  strcache_buffer *small = strcache.with_room;

  const char *big = strcache_intern(std::string(9000, 'x').c_str());
  EXPECT_EQ(strcache.buffer_size, 16366u);
  strcache_buffer *large = strcache.with_room;
  ASSERT_NE(large, small);
  EXPECT_EQ(large->next, small);
  EXPECT_EQ(large->room, 16366u - 9001u);
  EXPECT_TRUE(stored_in(large, big));

  const char *short_text = strcache_intern("short");
  EXPECT_TRUE(stored_in(large, short_text)) << "first buffer with room";
  EXPECT_EQ(large->count, 2u);
}

TEST_F(strcache_test, texts_beyond_sixteen_bit_sizes_are_stored_whole) {
  std::string text(70000, 'q');
  text[69999] = 'z';
  const char *stored = strcache_intern(text.c_str());
  // 70001 bytes exceed 7 * 8192 + 8174 = 65518 but fit 8 * 8192 + 8174 = 73710.
  EXPECT_EQ(strcache.buffer_size, 8u * 8192u + 8174u);
  EXPECT_EQ(std::string(stored), text);
  EXPECT_EQ(strcache_intern(text.c_str()), stored);
}

TEST_F(strcache_test, a_buffer_too_full_for_an_average_text_moves_to_full) {
  // One text of 8000 characters leaves 173 bytes, less than the average size.
  strcache_intern(std::string(8000, 'a').c_str());
  EXPECT_EQ(strcache.with_room, nullptr);
  ASSERT_NE(strcache.full, nullptr);
  // 8174 - 8001 = 173.
  EXPECT_EQ(strcache.full->room, 173u);

  // With with_room empty, even a two-byte text gets a newly created buffer.
  const char *b = strcache_intern("b");
  EXPECT_TRUE(stored_in(strcache.with_room, b)) << "a new current buffer";
  EXPECT_EQ(strcache.buffers_created, 2u);
}

TEST_F(strcache_test, report_without_buffers) {
  EXPECT_EQ(report(), "\n# No strcache buffers\n");
}

TEST_F(strcache_test, report_of_one_buffer) {
  strcache_intern("a");
  strcache_intern("a");
  strcache_intern("bc");
  // "a" and "bc" take 2 + 3 = 5 bytes, averaging 5 / 2 = 2 in integer division; the repeated "a"
  // is one hit in three lookups, 33%.
  EXPECT_EQ(report(),
            "\n# strcache buffers: 1 (0) / strings = 2 / storage = 5 B / "
            "avg = 2 B\n"
            "# current buf: size = 8174 B / used = 5 B / count = 2 / "
            "avg = 2 B\n"
            "\n# strcache performance: lookups = 3 / hit rate = 33%\n"
            "# hash-table stats:\n"
            "# Load=2/8192=0%, Rehash=0, Collisions=0/3=0%");
}

TEST_F(strcache_test, report_of_a_current_and_a_full_buffer) {
  strcache_intern(std::string(8000, 'a').c_str());
  strcache_intern("b");
  // The full buffer holds 8001 bytes with 173 free and the current one holds "b" in 2 bytes, so
  // 8003 bytes over 2 strings average 4001.
  EXPECT_EQ(report(),
            "\n# strcache buffers: 2 (1) / strings = 2 / storage = 8003 B / "
            "avg = 4001 B\n"
            "# current buf: size = 8174 B / used = 2 B / count = 1 / "
            "avg = 2 B\n"
            "# other used: total = 8001 B / count = 1 / avg = 8001 B\n"
            "# other free: total = 173 B / max = 173 B / min = 173 B / "
            "avg = 173 B\n"
            "\n# strcache performance: lookups = 2 / hit rate = 0%\n"
            "# hash-table stats:\n"
            "# Load=2/8192=0%, Rehash=0, Collisions=0/2=0%");
}

TEST_F(strcache_test, report_when_every_buffer_is_full) {
  strcache_intern(std::string(8000, 'a').c_str());
  std::string text = report();
  EXPECT_NE(text.find("strcache buffers: 1 (1) / strings = 1 / "
                      "storage = 8001 B / avg = 8001 B\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("current buf: size = 8174 B / used = 0 B / count = 0 / "
                      "avg = 0 B\n"),
            std::string::npos)
      << text;
}

}  // namespace
