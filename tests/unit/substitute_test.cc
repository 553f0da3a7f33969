// Word and pattern substitution and pattern matching.
#include "vars/substitute.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/char_class.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"

namespace {

// pattern_substitute with the '%' positions found as patsubst finds them.
std::string patsubst(const char *pattern, const char *replacement,
                     const char *text) {
  fill_char_class_table();
  std::string p = pattern, r = replacement;
  // find_unquoted_percent edits the copies in place, removing the backslashes that quote a '%'.
  // The replacement is searched only when the pattern has a '%'.
  char *pp = find_unquoted_percent(p.data());
  char *rp = pp ? find_unquoted_percent(r.data()) : nullptr;
  char *start = buffer_start();
  // Pointers just past each '%', or null when there is none, are passed on; the result is built
  // from buffer_start, terminated and copied out of the expansion buffer.
  char *end = pattern_substitute(start, text, p.c_str(), r.c_str(),
                                 pp ? pp + 1 : nullptr, rp ? rp + 1 : nullptr);
  end = buffer_terminate(end);
  return expansion.buffer;
}

// With a '%' in the pattern, words are re-joined by single blanks and an emptied word leaves none
// (" x a.c y " becomes "x y"). Without one, only whole words are replaced and the spacing stays,
// so "a  xa a" keeps its double blank.
TEST(substitute, pattern_substitute_cases) {
  struct {
    const char *pattern, *replacement, *text, *result;
  } cases[] = {
      {"a", "b", "a  xa a", "b  xa b"},
      {"%.c", "%.o", "a.c  b.h", "a.o b.h"},
      {"%.c", "", "a.c b.c x", "x"},
      {"%.c", "", " x a.c y ", "x y"},
      {"a%", "%", "a b", "b"},
      {"%", "[%]", "a  b", "[a] [b]"},
      {"x%", "lit", "xa y", "lit y"},
      {"\\%%", "%", "%a b", "a b"},
      {"%", "%", "", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(patsubst(c.pattern, c.replacement, c.text), c.result)
        << c.pattern << "," << c.replacement << "," << c.text;
}

TEST(substitute, word_substitute_in_plain_text) {
  fill_char_class_table();
  auto subst = [](const char *from, const char *to, const char *text) {
    char *end = word_substitute(buffer_start(), text, from, to, strlen(from),
                                strlen(to), false);
    buffer_terminate(end);
    return std::string(expansion.buffer);
  };
  // Plain substitution replaces every occurrence, not only whole words, and an empty search text
  // appends the replacement at the end.
  EXPECT_EQ(subst("", "x", "abc"), "abcx");
  EXPECT_EQ(subst("b", "", "abcb"), "ac");
  EXPECT_EQ(subst("ab", "X", "aabab a"), "aXX a");
  EXPECT_EQ(subst("zz", "X", "abc"), "abc");
}

TEST(substitute, pattern_match_and_escaped_percent) {
  EXPECT_TRUE(pattern_match("%.c", nullptr, "a.c"));
  EXPECT_TRUE(pattern_match("%.c", nullptr, ".c"));
  EXPECT_FALSE(pattern_match("%.c", nullptr, "a.h"));
  // '%' may match nothing, but the fixed prefix and suffix may not share characters, so "x%x"
  // fails on "x".
  EXPECT_TRUE(pattern_match("x%y", nullptr, "xy"));
  EXPECT_FALSE(pattern_match("x%x", nullptr, "x"));
  EXPECT_TRUE(pattern_match("a\\%b", nullptr, "a%b"));
  EXPECT_FALSE(pattern_match("a\\%b", nullptr, "axb"));
  const char *pattern = "lib%.a";
  // A non-null second argument gives the '%' position directly; here pattern + 3 is the '%' of
  // "lib%.a".
  EXPECT_TRUE(pattern_match(pattern, pattern + 3, "libz.a"));

  // The backslash before a quoted '%' is removed and that '%' is skipped. In "\\\\%" one backslash
  // stays and the '%' after it is the one found. With no unquoted '%' the result is null, but the
  // text is still edited.
  std::string text = "a\\%b\\\\%c";
  char *percent = find_unquoted_percent(text.data());
  EXPECT_STREQ(text.c_str(), "a%b\\%c");
  ASSERT_NE(percent, nullptr);
  EXPECT_STREQ(percent, "%c");
  std::string none = "no\\%";
  EXPECT_EQ(find_unquoted_percent(none.data()), nullptr);
  EXPECT_STREQ(none.c_str(), "no%");
}

}  // namespace
