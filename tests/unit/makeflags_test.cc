#include "driver/makeflags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "driver/switches.h"
#include "read/reader_state.h"
#include "vars_fixture.h"

namespace {

// Switches, plain arguments, variables and the .POSIX mode all start afresh.
class Makeflags : public vars_test {
 protected:
  void SetUp() override {
    vars_test::SetUp();
    reset_switches();
    reader.posix_mode = false;
    saved_program_name = messages.program_name;
    messages.program_name = "zuvmake";
  }
  void TearDown() override {
    reset_switches();
    reader.posix_mode = false;
    messages.program_name = saved_program_name;
  }
  static void reset_switches() {
    settings = initial_switch_settings();
    plain_arguments = {};
    driver.verify_at_exit = false;
  }
  static void reset_all() {
    reset_switches();
    variables_setup();
  }
  static void decode(std::vector<const char *> arguments) {
    arguments.insert(arguments.begin(), "zuvmake");
    parse_switches(static_cast<int>(arguments.size()), arguments.data(), false);
  }
  static variable *lookup(const char *name) {
    return find_variable(name, strlen(name));
  }
  const char *saved_program_name = nullptr;
};

struct makeflags_case {
  std::vector<const char *> arguments;
  bool all;
  bool for_makefiles;
  const char *mflags;
  const char *makeflags;
};

TEST_F(Makeflags, ComposesSwitchTexts) {
  const makeflags_case cases[] = {
      {{"-k", "-s", "-j", "4"}, true, false, "-ks -j4", "ks -j4"},
      // Numbers and lists are passed only with `all`.
      {{"-k", "-s", "-j", "4"}, false, false, "-ks", "ks"},
      {{"--trace"}, true, false, "--trace", " --trace"},
      {{"-j"}, true, false, "-j", " -j"},
      {{"-j", "1"}, true, false, "", ""},
      {{"-l", "2.5"}, true, false, "-l2.5", " -l2.5"},
      {{"-l"}, true, false, "", ""},
      {{"-k", "-S"}, true, false, "", ""},
      {{"-S", "-k"}, true, false, "-k", "k"},
      {{"-n", "-k"}, true, false, "-kn", "kn"},
      {{"-n", "-k"}, true, true, "-k", "k"},
      {{"-q", "-t"}, true, true, "", ""},
      // Letters run together only at the start; table order decides.
      {{"--trace", "-I", "inc", "-k", "-B", "-w"},
       true,
       false,
       "-Bkw -Iinc --trace",
       "Bkw -Iinc --trace"},
      // MAKEFLAGS is expanded on export and again by the sub-make.
      {{"-I", "a b", "-I", "x$y\\z\tw"},
       true,
       false,
       "-Ia\\ b -Ix$$y\\\\z\\\tw",
       " -Ia\\ b -Ix$$$$y\\\\z\\\tw"},
      {{"--debug=b"}, true, false, "--debug=b", " --debug=b"},
      {{"--debug"}, true, false, "--debug=basic", " --debug=basic"},
      {{"-d", "--debug=j"}, false, false, "-d", "d"},
      {{"-O"}, true, false, "-Otarget", " -Otarget"},
      {{"--jobserver-fds=sem_1", "--sync-mutex=0x4"},
       true,
       false,
       "--jobserver-fds=sem_1 --sync-mutex=0x4",
       " --jobserver-fds=sem_1 --sync-mutex=0x4"},
      // Never passed: -C, -f, -o, -W, -b and -m.
      {{"-C", "d", "-f", "m", "-o", "o", "-W", "w", "-b", "-m"},
       true,
       false,
       "",
       ""},
      // A sub-make adds its jobs to the --timings file; --graph stays here.
      {{"--graph", "--timings=/t/j.json"},
       true,
       false,
       "--timings=/t/j.json",
       " --timings=/t/j.json"},
      {{"--graph=g.dot", "--timings=/t/j.json"}, false, false, "", ""},
      // --eval travels through its own variable, not MFLAGS.
      {{"--eval=x"}, true, false, "", " $(-*-eval-flags-*-)"},
      {{"-k", "--eval=x"}, false, false, "-k", "k $(-*-eval-flags-*-)"},
      // Command-line variables reach MAKEFLAGS only, and only with `all`.
      {{"-k", "A=1"}, true, false, "-k", "k -- $(MAKEOVERRIDES)"},
      {{"-k", "A=1"}, false, false, "-k", "k"},
      {{"A=1"}, true, false, "", " -- $(MAKEOVERRIDES)"},
  };
  for (const makeflags_case &c : cases) {
    reset_all();
    decode(c.arguments);
    std::string shown;
    for (const char *a : c.arguments) shown += std::string(" ") + a;
    variable *makeflags = build_makeflags(c.all, c.for_makefiles);
    EXPECT_EQ(makeflags, lookup("MAKEFLAGS")) << shown;
    EXPECT_STREQ(makeflags->value, c.makeflags) << shown;
    EXPECT_EQ(value_of("MFLAGS"), c.mflags) << shown;
  }
}

TEST_F(Makeflags, PosixModeRefersToTheVariablesTextDirectly) {
  decode({"A=1"});
  reader.posix_mode = true;
  EXPECT_STREQ(build_makeflags(true, false)->value,
               " -- $(-*-command-variables-*-)");
}

TEST_F(Makeflags, OriginsAndFlavours) {
  variable *makeflags = build_makeflags(true, false);
  EXPECT_EQ(makeflags->origin, origin_makefile);
  EXPECT_TRUE(makeflags->recursive);
  variable *mflags = lookup("MFLAGS");
  EXPECT_EQ(mflags->origin, origin_environment);
  EXPECT_TRUE(mflags->recursive);

  // Under -e the composed MAKEFLAGS replaces the one the environment gave.
  reset_all();
  define_variable("MAKEFLAGS", "old", origin_environment, true);
  decode({"-e"});
  makeflags = build_makeflags(true, false);
  EXPECT_EQ(makeflags->origin, origin_environment_override);
  EXPECT_STREQ(makeflags->value, "e");
}

TEST_F(Makeflags, CommandLineVariablesText) {
  struct text_case {
    std::vector<const char *> arguments;
    const char *text;
  };
  const text_case cases[] = {
      {{"A=1", "B=2"}, "B=2 A=1"},
      {{"X:=a b"}, "X:=a\\ b"},
      {{"Y=$(Z)", "T=a\tb\\c"}, "T=a\\\tb\\\\c Y=$$(Z)"},
      // A variable assigned twice is listed once, with its last value.
      {{"A=1", "B=2", "A=3"}, "B=2 A=3"},
      {{"A=1", "-k", "goal", "--", "B::=2"}, "B:=2 A=1"},
  };
  for (const text_case &c : cases) {
    reset_all();
    decode(c.arguments);
    define_command_line_variables_text();
    variable *text = lookup("-*-command-variables-*-");
    ASSERT_NE(text, nullptr) << c.text;
    EXPECT_STREQ(text->value, c.text);
    EXPECT_EQ(text->origin, origin_automatic);
    EXPECT_FALSE(text->recursive);
    variable *overrides = lookup("MAKEOVERRIDES");
    ASSERT_NE(overrides, nullptr);
    EXPECT_STREQ(overrides->value, "${-*-command-variables-*-}");
    EXPECT_EQ(overrides->origin, origin_environment);
    EXPECT_TRUE(overrides->recursive);
  }

  reset_all();
  decode({"-k", "goal"});
  define_command_line_variables_text();
  EXPECT_EQ(lookup("-*-command-variables-*-"), nullptr);
  EXPECT_EQ(lookup("MAKEOVERRIDES"), nullptr);
}

TEST_F(Makeflags, EvalFlags) {
  define_eval_flags();
  EXPECT_EQ(lookup("-*-eval-flags-*-"), nullptr);

  decode({"--eval", "x := a b", "--eval=$(info \\)"});
  define_eval_flags();
  variable *flags = lookup("-*-eval-flags-*-");
  ASSERT_NE(flags, nullptr);
  EXPECT_STREQ(flags->value, "--eval=x\\ :=\\ a\\ b --eval=$$(info\\ \\\\)");
  EXPECT_EQ(flags->origin, origin_automatic);
  EXPECT_FALSE(flags->recursive);
}

// What a sub-make receives is the parent's MAKEFLAGS expanded once (the
// child environment does that); the sub-make expands it again and decodes
// it.  Every switch, variable and --eval text must come back unchanged.
TEST_F(Makeflags, SubMakeDecodesWhatTheParentComposed) {
  decode({"-k", "-s", "-j", "4", "-I", "a b", "--debug=b", "-l", "1.5",
          "--eval", "x := $(y) \\", "X:=a b", "Y=$(Z)\\", "goal"});
  define_command_line_variables_text();
  define_eval_flags();
  build_makeflags(true, false);
  std::string inherited = expand("$(MAKEFLAGS)");

  reset_all();
  define_variable("MAKEFLAGS", inherited.c_str(), origin_environment, true);
  parse_env_switches("MAKEFLAGS", 9);
  EXPECT_EQ(settings.keep_going, 1);
  EXPECT_EQ(settings.silent, 1);
  EXPECT_EQ(settings.job_slots, 4u);
  EXPECT_EQ(settings.max_load, 1.5);
  ASSERT_EQ(settings.include_dirs.count, 1u);
  EXPECT_STREQ(settings.include_dirs.list[0], "a b");
  ASSERT_EQ(settings.debug_flags.count, 1u);
  EXPECT_STREQ(settings.debug_flags.list[0], "b");
  ASSERT_EQ(settings.eval_strings.count, 1u);
  EXPECT_STREQ(settings.eval_strings.list[0], "x := $(y) \\");
  ASSERT_EQ(plain_arguments.command_line_variables.size(), 2u);
  variable *x = lookup("X");
  EXPECT_STREQ(x->value, "a b");
  EXPECT_FALSE(x->recursive);
  EXPECT_EQ(x->origin, origin_command_line);
  variable *y = lookup("Y");
  EXPECT_STREQ(y->value, "$(Z)\\");
  EXPECT_TRUE(y->recursive);
  // The goal stays the parent's own.
  EXPECT_EQ(plain_arguments.goal_list.count, 0u);
  EXPECT_EQ(lookup("MAKECMDGOALS"), nullptr);
}

// Command-line variables reach a sub-make with the very name, value and
// flavour the parent had, whatever '$', blanks and backslashes they hold.
TEST_F(Makeflags, SubMakeSeesTheParentsVariablesUnchanged) {
  struct definition {
    std::string name, value;
    bool recursive;
    bool operator==(const definition &) const = default;
  };
  const auto definitions = [] {
    std::vector<definition> list;
    for (const variable *v : plain_arguments.command_line_variables)
      list.push_back({v->name, v->value, v->recursive != 0});
    return list;
  };
  const std::vector<std::vector<const char *>> cases = {
      {"A$$x=1"},                  // a '$' in the name
      {"A$$$$(=1"},                // ... and an open reference
      {"B:=$$y", "R=$$$$z $(q)"},  // '$' in simple and recursive values
      {"C=", "C+=3"},              // a value that starts with a blank
      {"D:=$(nothing)  two\\ ", "E=a\\b\\ c\t"},
      {"F:=x", "F+=$$y"},  // appended to a simple variable
      {"$(subst x, ,AxB)=1", "$(subst x,:,CxD#)=2"},  // blank, ':', '#'
  };
  for (const auto &arguments : cases) {
    reset_all();
    decode(arguments);
    define_command_line_variables_text();
    build_makeflags(true, false);
    const std::vector<definition> parent = definitions();
    std::string inherited = expand("$(MAKEFLAGS)");

    reset_all();
    define_variable("MAKEFLAGS", inherited.c_str(), origin_environment, true);
    parse_env_switches("MAKEFLAGS", 9);
    std::vector<definition> child = definitions();
    std::reverse(child.begin(), child.end());
    EXPECT_EQ(child, parent) << arguments[0] << " -> " << inherited;
    for (const definition &d : child)
      EXPECT_EQ(lookup(d.name.c_str())->origin, origin_command_line);
  }
}

TEST_F(Makeflags, EnvironmentSwitchTexts) {
  define_variable("MAKEFLAGS", "ks", origin_environment, true);
  parse_env_switches("MAKEFLAGS", 9);
  EXPECT_EQ(settings.keep_going, 1);
  EXPECT_EQ(settings.silent, 1);

  // The old single-letter form does not apply to an assignment; only the
  // given number of bytes names the variable.
  reset_all();
  define_variable("ZUVMAKEFLAGS", "k=1", origin_environment, true);
  parse_env_switches("ZUVMAKEFLAGSXYZ", 12);
  EXPECT_EQ(settings.keep_going, 0);
  variable *k = lookup("k");
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->value, "1");
  EXPECT_EQ(k->origin, origin_command_line);
  ASSERT_EQ(plain_arguments.command_line_variables.size(), 1u);
  EXPECT_EQ(plain_arguments.command_line_variables[0], k);

  // The text is expanded first; undefined or empty means nothing to do.
  reset_all();
  define_variable("FLAGS", "$(LETTERS) -j$(N)", origin_environment, true);
  define_variable("LETTERS", "n", origin_makefile, true);
  define_variable("N", "3", origin_makefile, true);
  parse_env_switches("FLAGS", 5);
  EXPECT_EQ(settings.just_print, 1);
  EXPECT_EQ(settings.job_slots, 3u);
  reset_all();
  parse_env_switches("MAKEFLAGS", 9);
  define_variable("MAKEFLAGS", " \t ", origin_environment, true);
  parse_env_switches("MAKEFLAGS", 9);
  EXPECT_EQ(settings.job_slots, 1u);
}

TEST_F(Makeflags, GoalsJoinTheListAndMakecmdgoals) {
  decode({"./a", "V=1", "-", "b", ".//c/d"});
  ASSERT_EQ(plain_arguments.goal_list.count, 3u);
  EXPECT_STREQ(plain_arguments.goal_list.list[0], "a");
  EXPECT_STREQ(plain_arguments.goal_list.list[1], "b");
  EXPECT_STREQ(plain_arguments.goal_list.list[2], "c/d");
  variable *goals = lookup("MAKECMDGOALS");
  ASSERT_NE(goals, nullptr);
  EXPECT_STREQ(goals->value, "a b c/d");
  EXPECT_EQ(goals->origin, origin_default);
  EXPECT_FALSE(goals->recursive);
  EXPECT_EQ(plain_arguments.command_line_variables.size(), 1u);
}

}  // namespace
