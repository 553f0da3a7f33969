// Define blocks, undefine, and the directive prefixes in front of them.
#include <string>

#include "read/directive_prefixes.h"
#include "reader_fixture.h"

namespace {

class define_block_test : public reader_test {};

TEST_F(define_block_test, every_operator_gives_its_flavor) {
  // The hook replaces the shell run for "!=" and appends "ran " plus the expanded command.
  vars_hooks.run_shell_capture = [](char *o, const char *command, bool) {
    std::string output = std::string("ran ") + command;
    return buffer_append(o, output.data(), output.size());
  };
  set("Y", "early");
  eval(
      "define plain\n$(Y) one\ntwo\nendef\n"
      "define eq =\n$(Y)\nendef\n"
      "define simple :=\n$(Y)\nendef\n"
      "define posix ::=\n$(Y)\nendef\n"
      "define cond ?=\nfirst\nendef\n"
      "define cond ?=\nsecond\nendef\n"
      "define app +=\nmore\nendef\n"
      "app2 := base\n"
      "define app2 +=\n$(Y)\nendef\n"
      "define shell_out !=\necho $(Y)\nendef\n"
      "define empty\nendef\n"
      "Y = late\n");
  // Setting Y to "late" afterwards separates the flavors. Bare define and = stay recursive with
  // "$(Y)" unexpanded, while := and ::= stored "early". The second ?= is ignored. += on an
  // undefined name is recursive, but on the simple app2 it expands and joins with a blank, giving
  // "base early". != stores the output as recursive.
  struct {
    const char *name;
    const char *value;
    bool recursive;
  } cases[] = {
      {"plain", "$(Y) one\ntwo", true},
      {"eq", "$(Y)", true},
      {"simple", "early", false},
      {"posix", "early", false},
      {"cond", "first", true},
      {"app", "more", true},
      {"app2", "base early", false},
      {"empty", "", true},
      {"shell_out", "ran echo early", true},
  };
  for (const auto &c : cases) {
    variable *v = find_variable(c.name, strlen(c.name));
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_STREQ(v->value, c.value) << c.name;
    EXPECT_EQ(v->recursive != 0, c.recursive) << c.name;
  }
}

TEST_F(define_block_test, body_keeps_nested_defines_and_recipe_lines) {
  eval(
      "define outer\n"
      "define inner\n"
      "x = 1 \\\n"
      "  2\n"
      "endef # closes inner\n"
      "\tendef\n"
      "  endef\n"
      "eval_me = yes\n");
  // A nested define and its endef stay in the body, and the continuation is joined into "x = 1 2".
  // A tab-led "\tendef" is body text, while "  endef" closes outer. The body ends without the
  // newline before that closing endef.
  EXPECT_EQ(value_of("outer"),
            "define inner\nx = 1 2\nendef # closes inner\n\tendef");
  EXPECT_EQ(value_of("eval_me"), "yes");
}

TEST_F(define_block_test, location_and_prefixes) {
  read_text(
      "\n"
      "override define over\nbody\nendef\n"
      "export define exported\nbody\nendef\n"
      "private define hidden :=\nbody\nendef\n"
      "N = na\n"
      "define $(N)me\nbody\nendef\n");
  variable *over = find_variable("over", 4);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->origin, origin_override);
  EXPECT_STREQ(over->defined_at.file_name, "test.mk");
  EXPECT_EQ(over->defined_at.line_number, 2u);
  EXPECT_EQ(find_variable("exported", 8)->export_state, export_always);
  EXPECT_TRUE(find_in_set("hidden", 6, &vars.global_variable_set)->is_private);
  EXPECT_EQ(value_of("name"), "body");
}

TEST_F(define_block_test, diagnostics) {
  testing::internal::CaptureStderr();
  // Text after "define x =" or after endef only warns. x still gets "body", and reading goes on to
  // y.
  read_text("define x = junk\nbody\nendef junk\ny = ok\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "test.mk:1: extraneous text after 'define' directive\n"
            "test.mk:3: extraneous text after 'endef' directive\n");
  EXPECT_EQ(value_of("x"), "body");
  EXPECT_EQ(value_of("y"), "ok");
  EXPECT_EXIT(read_text("x = 1\ndefine never\nbody\n"),
              testing::ExitedWithCode(2),
              "test.mk:2: \\*\\*\\* missing 'endef', unterminated 'define'");
  EXPECT_EXIT(read_text("define $(EMPTY)\nendef\n"), testing::ExitedWithCode(2),
              "test.mk:1: \\*\\*\\* empty variable name");
  EXPECT_EXIT(read_text("undefine  \n"), testing::ExitedWithCode(2),
              "test.mk:1: \\*\\*\\* empty variable name");
}

TEST_F(define_block_test, undefine_respects_origin) {
  set("cmd", "1", true, origin_command_line);
  set("one", "1");
  // A plain undefine cannot remove the command-line variable cmd, but override undefine removes
  // the file's b. The name "$(N)e" expands to "one".
  eval(
      "a = 1\nundefine a\nundefine cmd\nb = 2\noverride undefine b\n"
      "N = on\nundefine $(N)e\n");
  EXPECT_EQ(value_of("a"), "<undefined>");
  EXPECT_EQ(value_of("cmd"), "1");
  EXPECT_EQ(value_of("b"), "<undefined>");
  EXPECT_EQ(value_of("one"), "<undefined>");
}

// Prefix words match only at full length, so "exports" is not export. When no assignment follows,
// rest is not advanced: "export" alone or "export a b" keeps its whole text. In "export := 1"
// export is the variable name. Leading blanks are skipped before an assignment.
TEST(directive_prefixes_parse, recognises_words_by_exact_length) {
  struct {
    const char *text;
    unsigned bits;
    const char *rest;
  } cases[] = {
      {"  x = 1", prefix_assignment, "x = 1"},
      {"export x = 1", prefix_export | prefix_assignment, "x = 1"},
      {"export", prefix_export, "export"},
      {"export a b", prefix_export, "export a b"},
      {"exports x", 0, "exports x"},
      {"override private export x := 1",
       prefix_override | prefix_private | prefix_export | prefix_assignment,
       "x := 1"},
      {"override define x", prefix_override | prefix_define | prefix_assignment,
       "x"},
      {"undefine  x", prefix_undefine | prefix_assignment, "x"},
      {"export := 1", prefix_assignment, "export := 1"},
      {"all: x", 0, "all: x"},
  };
  // Fills the class table before parsing, since this plain test has no fixture.
  fill_char_class_table();
  for (const auto &c : cases) {
    std::string text = c.text;
    directive_prefixes result = parse_directive_prefixes(text.data());
    EXPECT_EQ(result.bits, c.bits) << c.text;
    EXPECT_STREQ(result.rest, c.rest) << c.text;
  }
}

}  // namespace
