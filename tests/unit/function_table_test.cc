// The function table: recognising calls, splitting and counting arguments,
// added functions, and the info/warning/error functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/memory.h"
#include "vars_fixture.h"

namespace {

// Argument vector of the latest record_arguments call, so a test can tell one empty argument from
// none.
std::vector<std::string> seen_arguments;

// Records its arguments and returns them joined with '|'.
char *record_arguments(const char *, unsigned count, char **arguments) {
  seen_arguments.assign(arguments, arguments + count);
  std::string joined;
  // A '|' goes before every argument but the first, so a single empty argument joins to "".
  for (unsigned i = 0; i < count; ++i)
    joined += (i ? "|" : "") + std::string(arguments[i]);
  return xstrdup(joined.c_str());
}

class function_table_test : public vars_test {
 protected:
  // Parameter order is location, name, minimum, maximum, flags and handler. probe has no limits.
  // probe2 has a maximum of 2, so its last argument keeps any commas. raw passes its arguments
  // unexpanded. needs2 requires at least 2.
  void SetUp() override {
    vars_test::SetUp();
    set("x", "X", false);
    add_function(nullptr, "probe", 0, 0, 0, record_arguments);
    add_function(nullptr, "probe2", 0, 2, 0, record_arguments);
    add_function(nullptr, "raw", 0, 0, function_no_expand, record_arguments);
    add_function(nullptr, "needs2", 2, 0, 0, record_arguments);
  }
};

struct call_case {
  const char *text;
  const char *result;
};

// Only brackets of the call's own kind protect commas: parentheses inside $(...) and braces inside
// ${...}. Whitespace right after the name is skipped, including a tab, but other spaces are kept
// ("a| b ").
TEST_F(function_table_test, splits_arguments_at_commas_of_its_own_brackets) {
  const call_case cases[] = {
      {"$(probe a,b,c)", "a|b|c"},
      {"$(probe   a, b )", "a| b "},
      {"$(probe a,(b,c))", "a|(b,c)"},
      {"$(probe a,{b,c})", "a|{b|c}"},
      {"${probe a,{b,c}}", "a|{b,c}"},
      {"${probe a,(b,c)}", "a|(b|c)"},
      {"$(probe a,)", "a|"},
      {"$(probe )", ""},
      {"$(probe $(x),x)", "X|x"},
      // The last argument takes the rest, commas included.
      {"$(probe2 a,b,c,d)", "a|b,c,d"},
      {"$(raw $(x),b)", "$(x)|b"},
      // A name followed directly by the closer is a variable reference.
      {"[$(probe)]", "[]"},
      {"$(probe\ta)", "a"},
  };
  for (const auto &c : cases) EXPECT_EQ(expanded(c.text), c.result) << c.text;
  // A call with only whitespace after the name passes one empty argument, not zero.
  expanded("$(probe )");
  EXPECT_EQ(seen_arguments, std::vector<std::string>{""});
}

// Text must start with the name, and the whole name must be followed by whitespace or the end; a
// following ')' does not count.
TEST_F(function_table_test, finds_only_whole_names_followed_by_whitespace) {
  EXPECT_NE(find_function("info hello"), nullptr);
  EXPECT_NE(find_function("info"), nullptr);
  EXPECT_EQ(find_function("info)"), nullptr);
  EXPECT_EQ(find_function("informal x"), nullptr);
  EXPECT_EQ(find_function("inf x"), nullptr);
  EXPECT_EQ(find_function(" info"), nullptr);
  EXPECT_NE(find_function("filter-out a"), nullptr);
}

// Each failure exits with code 2. The unterminated-call message names the closer that matches the
// opener, even when the other kind of closer is present.
TEST_F(function_table_test, argument_count_and_missing_handler_are_fatal) {
  EXPECT_EXIT(
      expand("$(needs2 a)"), testing::ExitedWithCode(2),
      "insufficient number of arguments \\(1\\) to function 'needs2'\\.  "
      "Stop\\.");
  add_function(nullptr, "nothing", 0, 0, 0, nullptr);
  EXPECT_EXIT(expand("$(nothing a)"), testing::ExitedWithCode(2),
              "unimplemented on this platform: function 'nothing'");
  EXPECT_EXIT(expand("$(probe a,b"), testing::ExitedWithCode(2),
              "unterminated call to function 'probe': missing '\\)'");
  EXPECT_EXIT(expand("${probe a,b)"), testing::ExitedWithCode(2),
              "unterminated call to function 'probe': missing '\\}'");
}

// Re-adding "info" replaces the built-in, so the call returns its arguments instead of printing
// them.
TEST_F(function_table_test, added_function_replaces_a_builtin) {
  add_function(nullptr, "info", 0, 0, 0, record_arguments);
  EXPECT_EQ(expanded("$(info a,b)"), "a|b");
}

struct bad_function_case {
  const char *name;
  unsigned min_args;
  unsigned max_args;
  const char *message;
};

// A name of 256 characters, and counts of 256, are rejected. A maximum below the minimum is
// rejected, while a maximum of 0 puts no limit on arguments, as probe shows. Each message is
// prefixed with the location "ext.mk:2: *** ".
TEST_F(function_table_test, add_function_rejects_invalid_entries) {
  const std::string long_name(256, 'f');
  const bad_function_case cases[] = {
      {"", 0, 0, "Empty function name"},
      {"+x", 0, 0, "Empty function name"},
      {".x", 0, 0, "Invalid function name: \\.x"},
      {"a b", 0, 0, "Invalid function name: a b"},
      {long_name.c_str(), 0, 0, "Function name too long: f+"},
      {"f", 256, 0, "Invalid minimum argument count \\(256\\) for function f"},
      {"f", 0, 256, "Invalid maximum argument count \\(256\\) for function f"},
      {"f", 3, 2, "Invalid maximum argument count \\(2\\) for function f"},
  };
  makefile_location at{"ext.mk", 2};
  for (const auto &c : cases)
    EXPECT_EXIT(
        add_function(&at, c.name, c.min_args, c.max_args, 0, record_arguments),
        testing::ExitedWithCode(2),
        std::string("^ext.mk:2: \\*\\*\\* ") + c.message + "\n\\.  Stop\\.")
        << c.name;
}

// info writes its expanded text and a newline to stdout even when the text is empty, and expands
// to nothing. warning writes to stderr with the location prefix and keeps the comma as text. error
// exits with code 2 after "***".
TEST_F(function_table_test, info_warning_and_error) {
  makefile_location at{"Makefile", 9};
  expansion.current_location = &at;
  testing::internal::CaptureStdout();
  EXPECT_EQ(expanded("<$(info hello $(x))$(info )>"), "<>");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello X\n\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(expanded("$(warning careful, now)"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Makefile:9: careful, now\n");

  EXPECT_EXIT(expand("$(error failed $(x))"), testing::ExitedWithCode(2),
              "^Makefile:9: \\*\\*\\* failed X\\.  Stop\\.");
}

}  // namespace
