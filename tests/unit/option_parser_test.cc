/*
 * Drives the option parser over argument vectors and records each call as a trace. In the
 * short-option string, a leading '-' returns plain arguments in place as code 1, "b:" needs an
 * argument, and "c::" takes an optional one only when attached. Long names map to codes through a
 * table. Error messages are captured from standard error, with reporting switched on or off.
 */
#include "driver/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "alpha" and "alps" share code 'a', so "--al" matches both yet is not ambiguous; "del" is a
// prefix of "delta", and "gamma" of "gamma-ray", which the ambiguity cases use; the null name ends
// the table.
const long_option test_long_options[] = {
    {"alpha", option_no_argument, 'a'},
    {"alps", option_no_argument, 'a'},  // alias: "--al" is not ambiguous
    {"beta", option_required_argument, 'b'},
    {"gamma", option_optional_argument, 'c'},
    {"gamma-ray", option_no_argument, 200},
    {"delta", option_no_argument, 201},
    {"del", option_no_argument, 202},
    {"", option_no_argument, 203},  // a placeholder never matches
    {nullptr, option_no_argument, 0},
};

struct parsed {
  std::string trace;   // what the parser returned, one item per call
  std::string errors;  // its messages on standard error
};

// Runs the parser to the end: "x" for a switch, "x=arg" with an argument,
// "@text" for a plain argument, "?" for an error, then "| rest" for the
// elements it left (after "--" or at the first plain argument).
parsed run_parser(std::vector<const char *> arguments,
                  const char *short_options = "-ab:c::",
                  bool report_errors = true) {
  // Element 0 stands for the program name, as in argv, so parser.index counts it too.
  arguments.insert(arguments.begin(), "prog");
  option_parser parser;
  option_parser_start(&parser, static_cast<int>(arguments.size()),
                      arguments.data(), short_options, test_long_options,
                      report_errors, "prog");
  parsed result;
  testing::internal::CaptureStderr();
  int code;
  // Code 1 is a plain argument with its text in parser.argument; codes of 128 or more are
  // long-only switches and are shown as numbers; a non-null argument after a switch means the
  // switch took one.
  while ((code = option_parser_next(&parser)) != -1) {
    std::string item;
    if (code == 1)
      item = std::string("@") + parser.argument;
    else if (code < 128)
      item = std::string(1, static_cast<char>(code));
    else
      item = std::to_string(code);
    if (code != 1 && parser.argument)
      item += std::string("=") + parser.argument;
    result.trace += (result.trace.empty() ? "" : " ") + item;
  }
  result.errors = testing::internal::GetCapturedStderr();
  // parser.index is the first element not consumed, so whatever follows a "--" or a stopping plain
  // argument is listed after "|".
  if (parser.index < static_cast<int>(arguments.size())) {
    result.trace += " |";
    for (size_t i = parser.index; i < arguments.size(); ++i)
      result.trace += std::string(" ") + arguments[i];
  }
  return result;
}

struct parser_case {
  std::vector<const char *> arguments;
  const char *trace;
};

TEST(OptionParser, DecodesSwitchesAndPlainArgumentsInOrder) {
  // "-aca7": the optional argument of 'c' takes the rest of the cluster, "a7". "--gamma 3": an
  // optional long argument is never taken from the next element, so "3" is plain. "--del" matches
  // exactly, "--delt" abbreviates only "delta", and "--gamma-" only "gamma-ray".
  const parser_case cases[] = {
      {{"-a", "x", "-b", "y", "-bz", "-c", "-cw"}, "a @x b=y b=z c c=w"},
      // A required argument takes the next element whatever it looks like.
      {{"-b", "-a", "-b", "--"}, "b=-a b=--"},
      // Clusters: flags, then an argument taking the rest of the cluster.
      {{"-aab7"}, "a a b=7"},
      {{"-aca7"}, "a c=a7"},
      // "--" ends the switches; what follows is left for the caller.
      {{"-a", "--", "-a", "x"}, "a | -a x"},
      {{"-", "-a"}, "@- a"},
      // Long switches: attached and detached arguments, exact names,
      // abbreviations, and aliases sharing a prefix.
      {{"--beta=1", "--beta", "2", "--beta="}, "b=1 b=2 b="},
      {{"--gamma", "3", "--gamma=4"}, "c @3 c=4"},
      {{"--del", "--delt", "--al", "--gamma-"}, "202 201 a 200"},
  };
  for (const parser_case &c : cases) {
    parsed result = run_parser(c.arguments);
    EXPECT_EQ(result.trace, c.trace) << c.arguments[0];
    EXPECT_EQ(result.errors, "") << c.arguments[0];
  }
}

TEST(OptionParser, WithoutReturnInOrderStopsAtFirstPlainArgument) {
  // Without a leading '-', and with '+', parsing stops at the first plain argument "x" and leaves
  // it and the rest.
  EXPECT_EQ(run_parser({"-a", "x", "-a"}, "ab:").trace, "a | x -a");
  EXPECT_EQ(run_parser({"-a", "x", "-a"}, "+ab:").trace, "a | x -a");
}

struct error_case {
  std::vector<const char *> arguments;
  const char *trace;
  const char *message;
};

TEST(OptionParser, ReportsBadSwitches) {
  // After an invalid letter the rest of the cluster is still read ("-xa" gives "? a"); "--alp=1"
  // resolves to "alpha" and the message names the full option; "--de" and "--gam" are ambiguous
  // because their matches have different codes.
  const error_case cases[] = {
      {{"--zeta=1"}, "?", "prog: unrecognized option '--zeta=1'\n"},
      {{"--=1"}, "?", "prog: unrecognized option '--=1'\n"},
      {{"-xa"}, "? a", "prog: invalid option -- 'x'\n"},
      {{"-:"}, "?", "prog: invalid option -- ':'\n"},
      {{"-a-"}, "a ?", "prog: invalid option -- '-'\n"},
      {{"-b"}, "?", "prog: option requires an argument -- 'b'\n"},
      {{"--beta"}, "?", "prog: option '--beta' requires an argument\n"},
      {{"--alp=1"}, "?", "prog: option '--alpha' doesn't allow an argument\n"},
      {{"--de=1"},
       "?",
       "prog: option '--de' is ambiguous; possibilities: '--delta' '--del'\n"},
      {{"--gam"},
       "?",
       "prog: option '--gam' is ambiguous; possibilities: '--gamma' "
       "'--gamma-ray'\n"},
  };
  for (const error_case &c : cases) {
    parsed result = run_parser(c.arguments);
    EXPECT_EQ(result.trace, c.trace) << c.arguments[0];
    EXPECT_EQ(result.errors, c.message) << c.arguments[0];
    // With reporting off, the same inputs must print nothing at all.
    EXPECT_EQ(run_parser(c.arguments, "-ab:c::", false).errors, "")
        << c.arguments[0];
  }
}

TEST(OptionParser, PeekSeesOnlyTheElementAfterAFinishedSwitch) {
  std::vector<const char *> arguments = {"prog", "-ca", "-c", "5", "x"};
  option_parser parser;
  option_parser_start(&parser, 5, arguments.data(),
                      "-ab:c::", test_long_options, true, "prog");
  // "-ca" gives 'c' with "a" attached; the detached "-c" has none, and peek shows "5", which skip
  // consumes. This lets a caller take a detached value itself. After the end, next keeps returning
  // -1.
  ASSERT_EQ(option_parser_next(&parser), 'c');
  EXPECT_STREQ(parser.argument, "a");
  EXPECT_STREQ(option_parser_peek(&parser), "-c");
  ASSERT_EQ(option_parser_next(&parser), 'c');
  EXPECT_EQ(parser.argument, nullptr);
  EXPECT_STREQ(option_parser_peek(&parser), "5");
  option_parser_skip(&parser);
  ASSERT_EQ(option_parser_next(&parser), 1);
  EXPECT_STREQ(parser.argument, "x");
  EXPECT_EQ(option_parser_peek(&parser), nullptr);
  EXPECT_EQ(option_parser_next(&parser), -1);
  EXPECT_EQ(option_parser_next(&parser), -1);

  // Within a cluster there is nothing to peek at.
  std::vector<const char *> cluster = {"prog", "-aa", "5"};
  option_parser_start(&parser, 3, cluster.data(), "-ab:c::", test_long_options,
                      true, "prog");
  ASSERT_EQ(option_parser_next(&parser), 'a');
  // Peek returns null while a cluster still has letters left.
  EXPECT_EQ(option_parser_peek(&parser), nullptr);
}

TEST(OptionParser, RestartsCleanlyOnTheSameRecord) {
  std::vector<const char *> first = {"prog", "-ab"};  // stops mid-cluster
  std::vector<const char *> second = {"prog", "--", "-a"};
  std::vector<const char *> third = {"prog", "-b", "1"};
  option_parser parser;
  option_parser_start(&parser, 2, first.data(), "-ab:", test_long_options,
                      false, "prog");
  // The first run stops inside "-ab"; restarting must drop that state, so "--" ends the second run
  // at index 2 and the third reads "-b 1" with no trace of the old cluster.
  EXPECT_EQ(option_parser_next(&parser), 'a');
  option_parser_start(&parser, 3, second.data(), "-ab:", test_long_options,
                      false, "prog");
  EXPECT_EQ(option_parser_next(&parser), -1);
  EXPECT_EQ(parser.index, 2);
  option_parser_start(&parser, 3, third.data(), "-ab:", test_long_options,
                      false, "prog");
  EXPECT_EQ(option_parser_next(&parser), 'b');
  EXPECT_STREQ(parser.argument, "1");
  EXPECT_EQ(option_parser_next(&parser), -1);
}

}  // namespace
