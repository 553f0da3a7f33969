// Conditionals: the argument forms of ifeq/ifneq, branch selection with
// nesting and else-if chains, and every diagnostic.
#include "read/conditionals.h"

#include <string>

#include "reader_fixture.h"

namespace {

// In the parenthesised form the first argument keeps its leading blanks but loses the blanks
// before the comma, and the second loses its leading blanks but keeps its trailing ones: "( a ,  b
// )" gives " a" and "b ". Parentheses inside references or balanced groups are skipped. In the
// quoted form either quote works, and the second argument may be bare up to ')'. rest is whatever
// follows.
TEST(conditional_arguments, splits_every_form) {
  struct {
    const char *text;
    const char *first;
    const char *second;
    const char *rest;
  } cases[] = {
      {"(a,b)", "a", "b", ""},
      {"( a ,  b )", " a", "b ", ""},
      {"($(subst a,b,c),(x)) tail", "$(subst a,b,c)", "(x)", " tail"},
      {"(,)", "", "", ""},
      {",a,b)", "a", "b", ""},
      {"\"a\" \"b\"", "a", "b", ""},
      {"'a b' \"c'd\"", "a b", "c'd", ""},
      {"\"a\" 'b' x", "a", "b", " x"},
      {"\"a\" b)", "a", "b", ""},
      {"'x'   )", "x", "", ""},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    conditional_arguments arguments;
    ASSERT_TRUE(parse_conditional_arguments(text.data(), &arguments)) << c.text;
    EXPECT_STREQ(arguments.first, c.first) << c.text;
    EXPECT_STREQ(arguments.second, c.second) << c.text;
    EXPECT_STREQ(arguments.rest, c.rest) << c.text;
  }
}

// Rejected: an unclosed parenthesis, a missing comma, an unterminated quote, a bare second
// argument with no closing ')', bare words, empty text, and the unbalanced "((a,b)".
TEST(conditional_arguments, rejects_unterminated_forms) {
  for (const char *bad :
       {"(a,b", "(ab)", "\"a\" \"b", "\"a", "'a' b", "a,b", "", "((a,b)"}) {
    std::string text = bad;
    conditional_arguments arguments;
    EXPECT_FALSE(parse_conditional_arguments(text.data(), &arguments)) << bad;
  }
}

class conditionals_test : public reader_test {};

// ifdef is false for an empty value but true for R, whose value "$(E)" is not empty even though it
// expands to empty. ifeq compares with the blank rules above, so "(a, a )" is unequal. Comments
// after ifdef and endif are ignored.
TEST_F(conditionals_test, selects_branches) {
  set("E", "");
  set("R", "$(E)");
  set("A", "a");
  eval(
      "ifdef E\nr1 = wrong\nelse\nr1 = ok\nendif\n"
      "ifdef R\nr2 = ok\nendif\n"
      "ifndef UNDEFINED\nr3 = ok\nendif\n"
      "ifeq ($(A),a)\nr4 = ok\nendif\n"
      "ifeq ($(UNDEFINED),)\nr5 = ok\nendif\n"
      "ifeq (a ,a)\nr6 = ok\nendif\n"
      "ifeq (a, a )\nr7 = wrong\nelse\nr7 = ok\nendif\n"
      "ifeq \"a\" 'a'\nr8 = ok\nendif\n"
      "ifneq '$(A)' \"b\"\nr9 = ok\nendif\n"
      "ifdef A # a comment\nr10 = ok\nendif # another\n");
  for (const char *name :
       {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"})
    EXPECT_EQ(value_of(name), "ok") << name;
}

TEST_F(conditionals_test, else_if_chains_read_exactly_one_branch) {
  const char *chain =
      "ifeq ($(X),1)\nr += one\n"
      "else ifeq ($(X),2)\nr += two\n"
      "else ifdef X\nr += other\n"
      "else\nr += none\nendif\n";
  struct {
    const char *x;
    const char *expected;
  } cases[] = {{"1", "one"}, {"2", "two"}, {"3", "other"}, {nullptr, "none"}};
  for (const auto &c : cases) {
    // Resets the variables on each pass, so r starts undefined and += holds only this pass's
    // branch.
    variables_setup();
    if (c.x) set("X", c.x);
    eval(chain);
    EXPECT_EQ(value_of("r"), c.expected) << (c.x ? c.x : "undefined");
  }
}

// In a false branch nested conditionals are only counted, so "ifeq junk" and "ifdef too many
// words" raise nothing. The matching endif still closes the right level, and the else branch is
// read normally.
TEST_F(conditionals_test, false_branches_skip_nested_conditionals_unchecked) {
  eval(
      "ifdef UNDEFINED\n"
      "  ifeq junk\n"
      "    ifdef too many words\n"
      "    endif\n"
      "  else\n"
      "  endif\n"
      "r1 = wrong\n"
      "else\n"
      "  ifeq (a,a)\n"
      "r2 = ok\n"
      "  endif\n"
      "endif\n"
      "r3 = ok\n");
  EXPECT_EQ(value_of("r1"), "<undefined>");
  EXPECT_EQ(value_of("r2"), "ok");
  EXPECT_EQ(value_of("r3"), "ok");
}

TEST_F(conditionals_test, define_in_false_branch_is_skipped_without_nesting) {
  // The body's "endif" is not a directive; the first "endef" ends the
  // skipping even after a nested "define", and the rest is skipped lines.
  eval(
      "ifdef UNDEFINED\n"
      "define body\n"
      "endif\n"
      "define inner\n"
      "endef\n"
      "r1 = wrong\n"
      "endef\n"
      "endif\n"
      "r2 = ok\n");
  EXPECT_EQ(value_of("body"), "<undefined>");
  EXPECT_EQ(value_of("r1"), "<undefined>");
  EXPECT_EQ(value_of("r2"), "ok");
}

// An invalid conditional after "else" is reported, and the "else" still
// works as a plain one; no level of nesting is left behind.
TEST_F(conditionals_test, invalid_else_if_leaves_no_extra_level) {
  // Stderr is captured so the warnings can be compared exactly, including file name and line.
  testing::internal::CaptureStderr();
  read_text(
      "ifeq (a,b)\n"
      "else ifeq junk\n"
      "r1 = else-branch\n"
      "endif\n"
      "ifdef UNDEFINED\n"
      "else ifdef A B\n"
      "r2 = else-branch\n"
      "endif\n"
      "r3 = after\n");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors,
            "test.mk:2: extraneous text after 'else' directive\n"
            "test.mk:6: extraneous text after 'else' directive\n");
  EXPECT_EQ(value_of("r1"), "else-branch");
  EXPECT_EQ(value_of("r2"), "else-branch");
  EXPECT_EQ(value_of("r3"), "after");
  EXPECT_EQ(reader.conditionals->depth, 0u);
}

TEST_F(conditionals_test, extraneous_text_is_reported_and_ignored) {
  testing::internal::CaptureStderr();
  read_text(
      "ifeq (a,a) junk\nr1 = ok\nendif x\n"
      "ifneq \"a\" \"b\" more\nr2 = ok\nelse else\nendif\n"
      "ifdef UNDEFINED\nelse endif\nr3 = ok\nendif\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "test.mk:1: extraneous text after 'ifeq' directive\n"
            "test.mk:3: extraneous text after 'endif' directive\n"
            "test.mk:4: extraneous text after 'ifneq' directive\n"
            "test.mk:6: extraneous text after 'else' directive\n"
            "test.mk:9: extraneous text after 'else' directive\n");
  EXPECT_EQ(value_of("r1"), "ok");
  EXPECT_EQ(value_of("r2"), "ok");
  EXPECT_EQ(value_of("r3"), "ok");
}

// Each case must exit with code 2 and a "*** ... Stop." message on the stated line. A missing
// endif is reported on the line after the last, which is 3 for a two-line file.
TEST_F(conditionals_test, structural_errors_are_fatal) {
  struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"ifdef A\nelse\nelse\nendif\n",
       "test.mk:3: \\*\\*\\* only one 'else' per conditional.  Stop."},
      {"ifeq (a,b)\nelse ifeq (a,a)\nelse\nelse\nendif\n",
       "test.mk:4: \\*\\*\\* only one 'else' per conditional.  Stop."},
      {"x = 1\nendif\n", "test.mk:2: \\*\\*\\* extraneous 'endif'.  Stop."},
      {"else\n", "test.mk:1: \\*\\*\\* extraneous 'else'.  Stop."},
      {"ifdef A\nx = 1\n", "test.mk:3: \\*\\*\\* missing 'endif'.  Stop."},
      {"ifeq a b\nendif\n",
       "test.mk:1: \\*\\*\\* invalid syntax in conditional.  Stop."},
      {"ifdef A B\nendif\n",
       "test.mk:1: \\*\\*\\* invalid syntax in conditional.  Stop."},
      {"ifneq (a,b\nendif\n",
       "test.mk:1: \\*\\*\\* invalid syntax in conditional.  Stop."},
  };
  for (const auto &c : cases)
    EXPECT_EXIT(read_text(c.text), testing::ExitedWithCode(2), c.message)
        << c.text;
  // Conditionals are tracked in skipped lines too.
  EXPECT_EXIT(read_text("ifdef UNDEFINED\nifdef B\nelse\nelse\nendif\nendif\n"),
              testing::ExitedWithCode(2),
              "test.mk:4: \\*\\*\\* only one 'else' per conditional");
}

TEST_F(conditionals_test, included_file_cannot_close_a_conditional) {
  write_file("inner.mk", "endif\n");
  EXPECT_EXIT(read_text("ifdef UNDEFINED\nelse\ninclude inner.mk\nendif\n"),
              testing::ExitedWithCode(2),
              "inner.mk:1: \\*\\*\\* extraneous 'endif'.  Stop.");
  write_file("open.mk", "ifdef A\n");
  EXPECT_EXIT(read_text("include open.mk\nendif\n"), testing::ExitedWithCode(2),
              "open.mk:2: \\*\\*\\* missing 'endif'.  Stop.");
}

// Text given to eval is checked on its own: an unclosed ifdef there is fatal, and a complete one
// brings depth back to zero.
TEST_F(conditionals_test, evaluated_text_has_its_own_nesting) {
  EXPECT_EXIT(eval("ifdef A\n"), testing::ExitedWithCode(2),
              "missing 'endif'.  Stop.");
  eval("ifdef A\nx = 1\nendif\n");
  EXPECT_EQ(reader.conditionals->depth, 0u);
}

}  // namespace
