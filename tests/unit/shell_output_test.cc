// Folding a shell command's output into makefile text.
#include "vars/shell_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Folds a copy in place and keeps only the returned length, since the folded text is a prefix of
// the buffer.
std::string folded(std::string text, bool trim) {
  size_t length = newlines_to_blanks(text.data(), text.size(), trim);
  return text.substr(0, length);
}

struct fold_case {
  const char *output;
  const char *trimmed;    // $(shell)
  const char *untrimmed;  // "!="
};

TEST(shell_output, newlines_become_blanks_and_trailing_ones_go) {
  // "\r\n" and a lone "\n" each become one blank. Trimming drops every trailing newline, but
  // untrimmed folding drops only the last, so "\n\n" gives "" and " ".
  const fold_case cases[] = {
      {"a\r\nb\n\n", "a b", "a b "},
      {"a\n", "a", "a"},
      {"a", "a", "a"},
      {"", "", ""},
      {"\n\n", "", " "},
      {"\r\n", "", ""},
      {"a\rb\r", "a\rb\r", "a\rb\r"},  // a lone carriage return stays
      {"a \n", "a ", "a "},
      {"a\r\r\n", "a\r", "a\r"},
      {"x\n\ny\n", "x  y", "x  y"},
  };
  for (const fold_case &c : cases) {
    EXPECT_EQ(folded(c.output, true), c.trimmed) << c.output;
    EXPECT_EQ(folded(c.output, false), c.untrimmed) << c.output;
  }
}

}  // namespace
