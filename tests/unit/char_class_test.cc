/*
 * Tests for the byte class table: one test clears and refills it and checks the exact class bits
 * of chosen bytes, one scans all 256 entries for letters, digits and non-ASCII bytes, and one
 * checks that the helper predicates read the same table. The second and third tests do not fill
 * the table themselves.
 */
#include "support/char_class.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(char_class_test, fill_sets_the_combined_class_of_each_byte) {
  // Clearing first means the check sees only what the fill sets, not bits left by an earlier fill.
  std::memset(char_class_table, 0, sizeof char_class_table);
  fill_char_class_table();
  struct {
    unsigned byte;
    uint16_t classes;
  } cases[] = {
      {0, cc_end},
      {' ', cc_blank | cc_space},
      {'\t', cc_blank | cc_space},
      {'\n', cc_space},
      {'\v', cc_space},
      {'\f', cc_space},
      {'\r', cc_space},
      {'#', cc_comment},
      {';', cc_semicolon},
      {'=', cc_equals},
      {':', cc_colon},
      {'%', cc_percent},
      {'|', cc_pipe},
      {'.', cc_dot | cc_name},
      {',', cc_comma},
      {'-', cc_name},
      {'_', cc_name},
      {'a', cc_name},
      {'z', cc_name},
      {'A', cc_name},
      {'Z', cc_name},
      {'0', cc_name},
      {'9', cc_name},
      {'$', cc_dollar},
      {'/', cc_dirsep},
      {'\\', cc_dirsep},
      {'(', 0},
      {'*', 0},
      {'@', 0},
      {'~', 0},
      {0x7f, 0},
      {0x85, 0},
      {0xa0, 0},
      {0xe9, 0},
      {0xff, 0},
  };
  // Each byte must equal the whole combination, so an extra bit fails just as a missing one does;
  // '.' must be exactly cc_dot | cc_name.
  for (auto c : cases)
    EXPECT_EQ(char_class_table[c.byte], c.classes) << "byte " << c.byte;
}

TEST(char_class_test, every_letter_and_digit_is_only_a_name_character) {
  for (unsigned c = 0; c < 256; ++c) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9');
    if (alnum) {
      EXPECT_EQ(char_class_table[c], cc_name) << c;
    }
    if (c >= 0x80) {
      EXPECT_EQ(char_class_table[c], 0) << "non-ASCII byte " << c;
    }
  }
}

TEST(char_class_test, helpers_read_the_table) {
  EXPECT_TRUE(is_blank('\t'));
  EXPECT_FALSE(is_blank('\n'));
  EXPECT_TRUE(is_space('\n'));
  // NUL and blanks end a word, but '\r' does not: it is space but not blank.
  EXPECT_TRUE(is_word_end('\0'));
  EXPECT_TRUE(is_word_end(' '));
  EXPECT_FALSE(is_word_end('\r'));
  // Where char is signed this value is negative, so the check also covers a high byte passed as a
  // char.
  EXPECT_FALSE(char_is('\xe9', 0xffff));
}

}  // namespace
