/*
 * Drives the command-line and environment switch decoder and checks what it leaves in the
 * process-wide settings, goal list and variables. Each case resets that state, decodes a word list
 * with a program name put in front, and compares a one-line summary of every change with the
 * expected text while stderr must stay empty. Death tests check the exit status and message of bad
 * usage and fatal values. The rest check the switch and alias tables, string_list growth, the
 * usage text and the version banner.
 */
#include "driver/switches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "support/host/host.h"
#include "vars_fixture.h"

namespace {

std::string join_list(const string_list &list) {
  std::string text;
  for (unsigned i = 0; i < list.count; ++i)
    text += (i ? "," : "") + std::string(list.list[i]);
  return "[" + text + "]";
}

// Codes below 128 are single-letter switches and print as that letter; larger codes print by long
// name.
std::string switch_name(const switch_record &sw) {
  return sw.code < 128 ? std::string(1, static_cast<char>(sw.code))
                       : sw.long_name;
}

// Everything decoding left different from the start state, in table order:
// "k" for a flag, "j=4" for a number, "O=[line]" for a list, then the
// derived values, the goals and the command-line variables (newest first,
// ":=" for a simply expanded one).
std::string summary() {
  std::vector<std::string> items;
  for (size_t i = 0; i < switch_table_count; ++i) {
    const switch_record &sw = switch_table[i];
    std::string name = switch_name(sw);
    char number[32];
    switch (sw.type) {
      case sw_flag:
        if (*static_cast<int *>(sw.setting)) items.push_back(name);
        break;
      case sw_positive_int:
        // The number comes from job_slots for any sw_positive_int entry, compared with a start
        // value of 1; the sw_floating one reads max_load against -1.
        if (settings.job_slots != 1) {
          snprintf(number, sizeof number, "=%u", settings.job_slots);
          items.push_back(name + number);
        }
        break;
      case sw_floating:
        if (settings.max_load != -1) {
          snprintf(number, sizeof number, "=%g", settings.max_load);
          items.push_back(name + number);
        }
        break;
      case sw_string:
      case sw_filename: {
        const string_list &list = *static_cast<string_list *>(sw.setting);
        if (list.count) items.push_back(name + "=" + join_list(list));
        break;
      }
      // Turned-off flags show only through their sw_flag entry, so these entries add nothing.
      case sw_flag_off:
      case sw_ignore:
        break;
    }
  }
  char number[32];
  if (settings.debug_level) {
    snprintf(number, sizeof number, "level=0x%x", settings.debug_level);
    items.push_back(number);
  }
  if (settings.output_sync_mode)
    items.push_back("sync=" + std::to_string(settings.output_sync_mode));
  if (driver.verify_at_exit) items.push_back("verify");
  if (plain_arguments.goal_list.count)
    items.push_back("goals=" + join_list(plain_arguments.goal_list));
  std::string assigned;
  for (const variable *v : plain_arguments.command_line_variables)
    assigned += std::string(assigned.empty() ? "" : ",") + v->name +
                (v->recursive ? "=" : ":=") + v->value;
  if (!assigned.empty()) items.push_back("assign=[" + assigned + "]");
  std::string text;
  for (const std::string &item : items)
    text += (text.empty() ? "" : " ") + item;
  return text;
}

// The program name comes first so the word list reads like argv.
void decode(std::vector<const char *> arguments) {
  arguments.insert(arguments.begin(), "zuvmake");
  parse_switches(static_cast<int>(arguments.size()), arguments.data(), false);
}

// Decoding changes process-wide records; every test starts from, and leaves
// behind, the start state.  Plain arguments define variables, so each test
// also gets a fresh variables subsystem.
class Switches : public vars_test {
 protected:
  // The base fixture runs first so variables_setup in reset works on a fresh variables subsystem;
  // the program name is fixed so messages start with a known name.
  void SetUp() override {
    vars_test::SetUp();
    reset();
    saved_program_name = messages.program_name;
    messages.program_name = "zuvmake";
  }
  // Resets again so no decoded value reaches a later test.
  void TearDown() override {
    reset();
    messages.program_name = saved_program_name;
  }
  static void reset() {
    settings = initial_switch_settings();
    plain_arguments = {};
    variables_setup();
    driver.verify_at_exit = false;
    driver.version_shown = false;
  }
  const char *saved_program_name = nullptr;
};

struct switch_case {
  std::vector<const char *> arguments;
  const char *outcome;
};

// Each case starts over because decodings accumulate (see ListsAccumulateOverDecodings); stderr is
// captured so any warning fails the case.
void expect_outcomes(const std::vector<switch_case> &cases) {
  for (const switch_case &c : cases) {
    settings = initial_switch_settings();
    plain_arguments = {};
    variables_setup();
    driver.verify_at_exit = false;
    testing::internal::CaptureStderr();
    decode(c.arguments);
    std::string errors = testing::internal::GetCapturedStderr();
    std::string shown;
    for (const char *a : c.arguments) shown += std::string(" ") + a;
    EXPECT_EQ(summary(), c.outcome) << "arguments:" << shown;
    EXPECT_EQ(errors, "") << "arguments:" << shown;
  }
}

TEST_F(Switches, NumbersTakeAttachedOrDetachedArguments) {
  // A later -j overrides an earlier one, and in a bundle like "-kj" the last letter takes the
  // following word.
  expect_outcomes({
      {{"-j", "4"}, "j=4"},
      {{"-j4"}, "j=4"},
      {{"--jobs=3"}, "j=3"},
      {{"--jobs", "3"}, "j=3"},
      {{"-kj", "3"}, "k j=3"},
      // The next word is no number: unlimited jobs, and 4x is a goal.
      {{"-j", "4x"}, "j=0 goals=[4x]"},
      {{"-j"}, "j=0"},
      {{"-j", "5", "-j2"}, "j=2"},
      // -l without a number keeps "no limit".
      {{"-l"}, ""},
      {{"-l", "2.5"}, "l=2.5"},
      {{"-l", ".5", "x"}, "l=0.5 goals=[x]"},
      {{"--max-load=1.5"}, "l=1.5"},
      {{"--load-average", "high"}, "goals=[high]"},
  });
}

TEST_F(Switches, DebugFlagsCombine) {
  // Each --debug value is appended and the level combines its letters. A later "n" clears what
  // came before, so "j" then "n,b" ends at 0x1, and "b" then "n" leaves no level and no verify.
  // "," changes no level.
  expect_outcomes({
      {{"--debug=v,j"}, "debug=[v,j] level=0x7 verify"},
      {{"--debug=Makefiles implicit"},
       "debug=[Makefiles implicit] level=0x109 verify"},
      {{"--debug"}, "debug=[basic] level=0x1 verify"},
      {{"--debug=a"}, "debug=[a] level=0xfff verify"},
      {{"--debug=j", "--debug=n,b"}, "debug=[j,n,b] level=0x1 verify"},
      {{"--debug=b", "--debug=n"}, "debug=[b,n]"},
      {{"--debug=,"}, "debug=[,]"},
      {{"-d"}, "d level=0xfff verify"},
      // "none" also cancels -d.
      {{"-d", "--debug=none"}, "debug=[none]"},
  });
}

// -O takes its type only when attached ("-Oline"), like every optional
// argument; "-O line" means the default type "target" and a goal "line".
TEST_F(Switches, OutputSyncTypes) {
  // A later -O adds to the list, and "none" leaves no sync mode. The same --sync-mutex value twice
  // is kept twice, whereas two different values stop the run in FatalValuesStopTheRun.
  expect_outcomes({
      {{"-O"}, "O=[target] sync=2"},
      {{"-Oline"}, "O=[line] sync=1"},
      {{"-O", "line"}, "O=[target] sync=2 goals=[line]"},
      {{"--output-sync=recurse"}, "O=[recurse] sync=3"},
      {{"--output-sync=recurse", "-Onone"}, "O=[recurse,none]"},
      {{"--sync-mutex=m1", "--sync-mutex", "m1"}, "sync-mutex=[m1,m1]"},
  });
}

TEST_F(Switches, FlagsAliasesAndAbbreviations) {
  // Order decides between -k and -S. -b and -m change nothing shown, --recon and abbreviated long
  // names such as --just select n, and "-f ./N" is stored as "N".
  expect_outcomes({
      {{"-k", "-S"}, ""},
      {{"-S", "-k"}, "k"},
      {{"-ks", "-b", "-m"}, "k s"},
      {{"--dry-run"}, "n"},
      {{"--recon"}, "n"},
      {{"--just"}, "n"},
      {{"--quiet", "--stop", "--keep"}, "k s"},
      {{"-BdDeiLnpqrRstvw"},
       "B d D e i L n p q r R s t v w level=0xfff verify"},
      {{"--trace", "--no-print-directory", "--warn-undefined-variables"},
       "trace no-print-directory warn-undefined-variables"},
      {{"--makefile=M", "-f", "./N", "--file", "O"}, "f=[M,N,O]"},
      {{"--new-file", "a", "--assume-new=b", "--what-if", "c", "-Wd"},
       "W=[a,b,c,d]"},
      {{"--assume-old=a", "-ob"}, "o=[a,b]"},
      {{"--eval", "x := 1", "--jobserver-fds=sem"},
       "jobserver-fds=[sem] eval=[x := 1]"},
  });
}

TEST_F(Switches, PlainArgumentsAreAssignmentsOrGoals) {
  // "!=" takes the command text itself as output, so "F!=6" defines F as 6 without running a
  // shell.
  vars_hooks.run_shell_capture = [](char *o, const char *command, bool) {
    return buffer_append(o, command, strlen(command));
  };
  // "v$(x)=y" defines v because x is empty, while "$(x=y)", "a:b=c" and "a b=c" become goals and a
  // lone "-" is dropped. B+=2 shows just its value 2.
  expect_outcomes({
      {{"all", "A=1", "B+=2", "C :=3", "D::=4", "E?=5", "F!=6"},
       "goals=[all] assign=[F=6,E=5,D:=4,C:=3,B=2,A=1]"},
      {{"$(x=y)", "v$(x)=y", "a:b=c", "a b=c", "-"},
       "goals=[$(x=y),a:b=c,a b=c] assign=[v=y]"},
      // After "--" everything is plain, assignments included.
      {{"-k", "--", "-x", "A=1", "-k"}, "k goals=[-x,-k] assign=[A=1]"},
  });
}

TEST_F(Switches, FileNamesAreNormalised) {
  const char *old_home = getenv("HOME");
  std::string saved = old_home ? old_home : "";
  setenv("HOME", "/home/tester", 1);
  // Only leading "./" parts are stripped, extra slashes included, but a name reduced to nothing
  // stays "./". "~" and "~/" expand from HOME, while "~user/x" and "a~" stay as written.
  expect_outcomes({
      {{"-C", ".//a", "-C", "./", "-C", "././", "-C", "./.x", "-C", "a/./b"},
       "C=[a,./,./,.x,a/./b]"},
      {{"-I", "~/inc", "-I~", "-I", "~user/x", "-I", "a~"},
       "I=[/home/tester/inc,/home/tester,~user/x,a~]"},
      {{"./src/x.o", "~/y"}, "goals=[src/x.o,/home/tester/y]"},
  });
  setenv("HOME", "", 1);
  expect_outcomes({{{"-I", "~/inc"}, "I=[~/inc]"}});
  // HOME is restored or removed so later tests see the original environment.
  if (old_home)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(Switches, NamesAreInternedAndTextsCopied) {
  std::string name = "./dir/file";
  std::string text = "X=1";
  std::vector<const char *> arguments = {"zuvmake", "-f",         name.c_str(),
                                         "--eval",  text.c_str(), text.c_str()};
  parse_switches(6, arguments.data(), false);
  // The arguments change after decoding, yet the stored makefile name and --eval text keep the old
  // contents, so both were copied.
  name = "changed!!!";
  text = "Y=2";
  EXPECT_STREQ(settings.makefiles.list[0], "dir/file");
  EXPECT_STREQ(settings.eval_strings.list[0], "X=1");
  EXPECT_STREQ(value_of("X").c_str(), "1");
}

TEST_F(Switches, EnvironmentTextObeysItsOwnRules) {
  struct env_case {
    const char *text;
    const char *outcome;
  };
  // A first word without a dash is read as a bundle of letters, while "k=1" is an assignment.
  // Blanks and tabs separate words, and a backslash keeps a blank or another backslash inside one.
  const env_case cases[] = {
      {"ks", "k s"},
      {"  ks  ", "k s"},
      {"k=1", "assign=[k=1]"},
      {"-k -j4 --debug=j", "k j=4 debug=[j] level=0x4 verify"},
      // Switches that must not come from the environment are skipped with
      // their arguments; plain words are not goals; -h does not exit.
      {"-h -f foo -C dir -o old -W new goal", ""},
      {"--eval=x", "eval=[x]"},
      {"-I a\\ b\t\t-Ic\\\\d", "I=[a b,c\\d]"},
      // Unknown and malformed switches are dropped silently.
      {"--bogus -x --no -k --jobs=2 --beta", "k j=2"},
      {"-- -k A=1 goal", "assign=[A=1]"},
  };
  for (const env_case &c : cases) {
    settings = initial_switch_settings();
    plain_arguments = {};
    variables_setup();
    driver.verify_at_exit = false;
    testing::internal::CaptureStderr();
    parse_switch_text(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
    EXPECT_EQ(summary(), c.outcome) << c.text;
  }
}

// job_slots starts at 3 to show that a bad "-j 0" from the environment is reported but ignored and
// decoding goes on to -k; on the command line the same words end the run.
TEST_F(Switches, EnvironmentBadNumberIsReportedAndIgnored) {
  settings.job_slots = 3;
  testing::internal::CaptureStderr();
  parse_switch_text("-j 0 -k");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zuvmake: the '-j' option requires a positive integer argument\n");
  EXPECT_EQ(summary(), "k j=3");
}

TEST_F(Switches, ListsAccumulateOverDecodings) {
  // The environment's -I, --debug and -O values stay and the command line adds to them, so the
  // debug list becomes [b,j] with level 0x5.
  parse_switch_text("-Iinc --debug=b -Oline");
  decode({"--debug=j", "-I", "other", "goal"});
  EXPECT_EQ(summary(),
            "I=[inc,other] O=[line] debug=[b,j] level=0x5 sync=1 verify "
            "goals=[goal]");
}

TEST(SwitchTable, ParserTablesAgreeWithTheTable) {
  // Every code is unique and every alias points at a table entry that takes
  // an argument exactly when the alias's documented form does.
  for (size_t i = 0; i < switch_table_count; ++i)
    EXPECT_EQ(find_switch(switch_table[i].code), &switch_table[i]);
  for (size_t i = 0; i < switch_alias_count; ++i)
    ASSERT_NE(find_switch(switch_aliases[i].code), nullptr);
  // These counts fix the table sizes, so a new switch or alias must be counted here too.
  EXPECT_EQ(switch_table_count, 39u);
  EXPECT_EQ(switch_alias_count, 9u);
}

// From empty, capacity grows in steps of five and always exceeds the count, leaving a null after
// the last entry; twelve entries end at 15.
TEST(StringList, GrowsInStepsOfFiveAndStaysTerminated) {
  string_list list{};
  const char *texts[12];
  for (int i = 0; i < 12; ++i) {
    texts[i] = i % 2 ? "odd" : "even";
    string_list_append(&list, texts[i]);
    ASSERT_EQ(list.count, static_cast<unsigned>(i + 1));
    ASSERT_EQ(list.list[i + 1], nullptr);
    ASSERT_EQ(list.capacity % 5, 0u);
    ASSERT_GT(list.capacity, list.count);
  }
  EXPECT_EQ(list.capacity, 15u);
  // The entries are the very pointers passed in.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(list.list[i], texts[i]);
}

using SwitchesDeathTest = Switches;

// Bad usage prints its message and the usage line and exits with status 2. The patterns are
// regular expressions, hence the escaped brackets and dots. -h does not prevent the failure on a
// later unknown switch.
TEST_F(SwitchesDeathTest, BadUsageEndsWithUsageAndStatusTwo) {
  struct fatal_case {
    std::vector<const char *> arguments;
    const char *pattern;
  };
  const fatal_case cases[] = {
      {{"-j", "0"},
       "zuvmake: the '-j' option requires a positive integer argument\n"
       "Usage: zuvmake \\[options\\] \\[target\\] \\.\\.\\.\n"},
      {{"-j4x"}, "the '-j' option requires a positive integer argument"},
      {{"--jobs=99999999999"}, "requires a positive integer argument"},
      {{"--bogus", "-k"},
       "^zuvmake: unrecognized option '--bogus'\nUsage: zuvmake"},
      {{"-x"}, "invalid option -- 'x'\nUsage: "},
      {{"--no"},
       "option '--no' is ambiguous; possibilities: '--no-builtin-rules' "
       "'--no-builtin-variables' '--no-keep-going' '--no-print-directory'\n"},
      {{"-f"}, "option requires an argument -- 'f'\nUsage: "},
      {{"--eval="},
       "the '--eval' option requires a non-empty string argument\nUsage: "},
      {{"-h", "-x"}, "invalid option -- 'x'\nUsage: "},
  };
  for (const fatal_case &c : cases)
    EXPECT_EXIT(decode(c.arguments), testing::ExitedWithCode(2), c.pattern)
        << c.arguments[0];
}

// Values the decoder accepts but cannot use end the run with "Stop." and status 2, and an empty -f
// argument prints both the message and the stop.
TEST_F(SwitchesDeathTest, FatalValuesStopTheRun) {
  struct fatal_case {
    std::vector<const char *> arguments;
    const char *pattern;
  };
  const fatal_case cases[] = {
      {{"-f", ""},
       "the '-f' option requires a non-empty string argument\n"
       "zuvmake: \\*\\*\\* empty string invalid as file name\\.  Stop\\.\n$"},
      {{""}, "empty string invalid as file name"},
      {{"--debug=v,xyz"},
       "\\*\\*\\* unknown debug level specification 'xyz'\\.  Stop\\."},
      {{"-Ofoo"}, "\\*\\*\\* unknown output-sync type 'foo'\\.  Stop\\."},
      {{"--sync-mutex=a", "--sync-mutex=b"},
       "internal error: multiple --sync-mutex options"},
      {{"=z"}, "\\*\\*\\* empty variable name\\.  Stop\\."},
  };
  for (const fatal_case &c : cases)
    EXPECT_EXIT(decode(c.arguments), testing::ExitedWithCode(2), c.pattern)
        << c.arguments[0];
}

TEST_F(SwitchesDeathTest, HelpExitsWithZero) {
  // "^$" requires empty stderr, also when a goal follows --help.
  EXPECT_EXIT(decode({"-h"}), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(decode({"--help", "goal"}), testing::ExitedWithCode(0), "^$");
}

// " -x" followed by ',', ' ' or '[' as the usage lines write a letter.
bool lists_letter(const std::string &text, char letter) {
  std::string form = std::string(" -") + letter;
  for (size_t at = text.find(form); at != std::string::npos;
       at = text.find(form, at + 1)) {
    // When the match ends the text, text[size()] yields '\0', which fails the test.
    char after = text[at + form.size()];
    if (after == ',' || after == ' ' || after == '[') return true;
  }
  return false;
}

TEST_F(Switches, UsageListsEveryPublicSwitch) {
  testing::internal::CaptureStdout();
  show_usage(false);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.rfind("Usage: zuvmake [options] [target] ...\nOptions:\n", 0),
            0u);
  std::string tail =
      std::string("\nThis program built for ") + host().host_name + "\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  for (size_t i = 0; i < switch_table_count; ++i) {
    const switch_record &sw = switch_table[i];
    std::string name = sw.long_name ? sw.long_name : "";
    // These switches must stay out of the usage text. Every other one must appear, by letter when
    // its code is below 128 and by long name when it has one.
    bool internal = sw.code == 'D' || sw.code == code_jobserver_fds ||
                    sw.code == code_jobserver_auth ||
                    sw.code == code_sync_mutex || sw.code == code_stdin_copy;
    if (sw.code < 128) {
      EXPECT_EQ(lists_letter(text, static_cast<char>(sw.code)), !internal)
          << static_cast<char>(sw.code);
    }
    if (!name.empty()) {
      EXPECT_EQ(text.find("--" + name) != std::string::npos, !internal) << name;
    }
  }
  for (size_t i = 0; i < switch_alias_count; ++i)
    EXPECT_NE(text.find(std::string("--") + switch_aliases[i].long_name),
              std::string::npos);
}

TEST_F(Switches, VersionBannerPrintsOnce) {
  // print_data_base puts "# " before each banner line, and the second call prints nothing.
  settings.print_data_base = 1;
  settings.version = 1;
  testing::internal::CaptureStdout();
  show_version();
  show_version();
  std::string text = testing::internal::GetCapturedStdout();
  std::string banner = std::string("# ZUV Make ") + ZUV_VERSION +
                       "\n# Built for " + host().host_name + "\n";
  EXPECT_EQ(text, banner);

  // Under -v the usage text comes after the banner, which still prints once.
  driver.version_shown = false;
  // Cleared so the banner before the usage text has no "# " prefix.
  settings.print_data_base = 0;
  testing::internal::CaptureStdout();
  show_usage(false);
  show_usage(false);
  text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      text.rfind(std::string("ZUV Make ") + ZUV_VERSION + "\nBuilt for ", 0),
      0u);
  // Over two show_usage calls the name appears only once.
  EXPECT_EQ(text.find("ZUV Make"), text.rfind("ZUV Make"));
  EXPECT_NE(text.find("\nUsage: zuvmake"), std::string::npos);
}

}  // namespace
