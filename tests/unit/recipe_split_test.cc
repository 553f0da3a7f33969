// Splitting recipes into command lines: where lines end, the flags their
// prefixes give, continuations inside variable references, empty recipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/recipe.h"
#include "graph/file.h"
#include "read/reader_state.h"

namespace {

struct split_result {
  std::vector<std::string> lines;
  std::vector<unsigned> flags;
  bool any_recursive;
};

split_result split(const std::string &text, bool one_shell = false) {
  makefile_location where{"Makefile", 3};
  commands *recipe = new_commands(&where, text.data(), text.size(), '\t');
  reader.one_shell = one_shell;
  split_recipe(recipe);
  reader.one_shell = false;
  split_result result;
  for (unsigned i = 0; i < recipe->line_count; ++i) {
    result.lines.push_back(recipe->lines[i]);
    result.flags.push_back(recipe->line_flags[i]);
  }
  result.any_recursive = recipe->any_recursive;
  return result;
}

using lines = std::vector<std::string>;

TEST(recipe_split, lines_end_at_newlines_not_escaped_by_an_odd_run) {
  struct {
    const char *text;
    lines expected;
  } cases[] = {
      {"", {}},
      {"a\n", {"a"}},
      {"a\nb\nc", {"a", "b", "c"}},
      {"a\n\nb\n", {"a", "", "b"}},
      // One backslash (odd) joins; two (even) do not; three join again.
      {"one \\\ntwo\nthree", {"one \\\ntwo", "three"}},
      {"one \\\\\ntwo\nthree", {"one \\\\", "two", "three"}},
      {"x\\\\\\\ny", {"x\\\\\\\ny"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(split(c.text).lines, c.expected) << c.text;
}

TEST(recipe_split, one_shell_keeps_the_whole_text_as_one_line) {
  EXPECT_EQ(split("a\n@b\nc\n", true).lines, lines{"a\n@b\nc"});
  EXPECT_EQ(split("a\n\n", true).lines, lines{"a\n"});
}

TEST(recipe_split, prefixes_give_flags_and_stay_in_the_text) {
  struct {
    const char *line;
    unsigned flags;
  } cases[] = {
      {"echo", 0},
      {"@-+echo", line_silent | line_ignore_errors | line_recursive},
      {"  @ echo", line_silent},
      {"\t-\t@cmd", line_ignore_errors | line_silent},
      {"echo $(MAKE) sub", line_recursive},
      {"cd x && ${MAKE} -C y", line_recursive},
      {"echo $(MAKEFLAGS)", 0},
      {"echo @-+ later", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(recipe_line_prefix_flags(c.line), c.flags) << c.line;
    split_result result = split(c.line);
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0], c.line);
    EXPECT_EQ(result.flags[0], c.flags) << c.line;
    EXPECT_EQ(result.any_recursive, (c.flags & line_recursive) != 0) << c.line;
  }
}

TEST(recipe_split, continuations_inside_references_become_one_blank) {
  struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"echo $(subst a,  \\\n   b,aa)", "echo $(subst a, b,aa)"},
      {"echo ${x \\\n\ty}", "echo ${x y}"},
      // Outside a reference the shell sees the continuation.
      {"echo a \\\n\tb", "echo a \\\n\tb"},
      // Of three backslashes, the first two are an escaped pair and stay.
      {"echo $(x \\\\\\\ny)", "echo $(x \\\\ y)"},
      // Nesting of the same bracket is followed to the real end.
      {"$(a $(b) \\\n c) \\\nd", "$(a $(b) c) \\\nd"},
      // "$$(" is a dollar sign for the shell, not a reference.
      {"echo $$(ls \\\n x)", "echo $$(ls \\\n x)"},
  };
  for (const auto &c : cases) {
    split_result result = split(c.text);
    ASSERT_EQ(result.lines.size(), 1u) << c.text;
    EXPECT_EQ(result.lines[0], c.expected) << c.text;
  }
}

TEST(recipe_split, a_recipe_is_split_once) {
  std::string text = "a\nb";
  commands *recipe = new_commands(nullptr, text.data(), text.size(), '\t');
  split_recipe(recipe);
  char **first = recipe->lines;
  split_recipe(recipe);
  EXPECT_EQ(recipe->lines, first);
  EXPECT_EQ(recipe->line_count, 2);
}

TEST(recipe_split, only_blanks_dashes_and_at_signs_make_an_empty_recipe) {
  EXPECT_TRUE(recipe_is_empty(""));
  EXPECT_TRUE(recipe_is_empty("@\n\t-@ \n"));
  EXPECT_FALSE(recipe_is_empty("@+"));
  EXPECT_FALSE(recipe_is_empty("- :"));
}

}  // namespace
