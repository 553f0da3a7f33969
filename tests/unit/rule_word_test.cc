// The word scanner of rule lines and the escape dropping before colons.
#include <gtest/gtest.h>

#include <string>

#include "read/rule_line.h"
#include "support/char_class.h"

namespace {

// The cases fix where a word ends: "a+=b" stops before "+=" but "a!=b" keeps the '!', a backslash
// keeps a following colon but not a blank, "$$" is a plain word while "$(...)", "${...}" and "$@"
// give a word with a reference, and blank-only text gives rw_end with an empty word.
TEST(rule_word, classifies_words_and_operators) {
  fill_char_class_table();
  struct {
    const char *text;
    rule_word_kind kind;
    const char *word;
  } cases[] = {
      {"  ", rw_end, ""},
      {" ; x", rw_semicolon, ";"},
      {": x", rw_colon, ":"},
      {":: x", rw_double_colon, "::"},
      {":= x", rw_assignment, ":="},
      {"::= x", rw_assignment, "::="},
      {"+= x", rw_assignment, "+="},
      {"!= x", rw_assignment, "!="},
      {"a.o: b", rw_word, "a.o"},
      {"a+=b", rw_word, "a"},
      {"a!=b", rw_word, "a!"},
      {"$(x:a=b): y", rw_word_with_reference, "$(x:a=b)"},
      {"${a}b c", rw_word_with_reference, "${a}b"},
      {"$$x:y", rw_word, "$$x"},
      {"$@x y", rw_word_with_reference, "$@x"},
      {"a\\:b: c", rw_word, "a\\:b"},
      {"a\\ b", rw_word, "a\\"},
  };
  for (const auto &c : cases) {
    const char *start;
    size_t length;
    EXPECT_EQ(next_rule_word(c.text, nullptr, &start, &length), c.kind)
        << c.text;
    EXPECT_EQ(std::string(start, length), c.word) << c.text;
  }
  const char *start;
  size_t length;
  // With "|" as the second argument, '|' also ends a word, so only "a" comes back.
  next_rule_word("a|b", "|", &start, &length);
  EXPECT_EQ(std::string(start, length), "a");
}

// An odd run of n backslashes before ':' shrinks to (n-1)/2 (1 becomes 0, 3 becomes 1, 5 becomes
// 2); even runs, and backslashes before other characters or at the end, stay.
TEST(rule_word, drop_escapes_before_halves_odd_runs) {
  struct {
    const char *text;
    const char *result;
  } cases[] = {
      {"a\\:b", "a:b"},       {"a\\\\:b", "a\\\\:b"},
      {"a\\\\\\:b", "a\\:b"}, {"a\\\\\\\\\\:b", "a\\\\:b"},
      {"a\\;b\\", "a\\;b\\"},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    EXPECT_STREQ(drop_escapes_before(text.data(), ':'), c.result) << c.text;
  }
}

}  // namespace
