// Recipe lines into argument vectors: the direct-run fast path, the shell
// path, commands separated by newlines, .ONESHELL, cmd.exe and batch files
// (with the Windows rules as data), and the shell search.
#include "exec/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/temp_batch_file.h"
#include "exec_fixture.h"

namespace {

using words = std::vector<std::string>;

// A null argument vector comes back from words_of as the single word "<null>", which the
// expectations below rely on.
class command_line_test : public exec_test {
 protected:
  // Splits `line` with the default shell and "-c"; the rest of the line,
  // when asked for, goes to *rest_text ("<none>" when there is none).
  static words split(const char *line, std::string *rest_text = nullptr,
                     const char *shell = nullptr, const char *flags = "-c",
                     const char *ifs = "", unsigned line_flags = 0) {
    // split_command_line takes a writable buffer, so the literal is copied into a string that is
    // still alive when rest is read on the next lines.
    std::string copy = line;
    char *rest = nullptr;
    char **argv =
        split_command_line(copy.data(), rest_text ? &rest : nullptr,
                           shell ? shell : shell_settings.default_shell, flags,
                           ifs, line_flags, nullptr);
    if (rest_text) *rest_text = rest ? rest : "<none>";
    // The words are taken before free_command_argv releases the vector.
    words result = words_of(argv);
    free_command_argv(argv);
    return result;
  }
  // The expected vector for any line that needs the shell: default shell, "-c", and the whole line
  // as one word.
  static words through_shell(const std::string &command) {
    return {shell_settings.default_shell, "-c", command};
  }
};

// Lines made only of plain words, quotes, backslashes and blanks are split without a shell. A
// backslash-newline outside quotes ends the word and drops the blanks after it, so "echo a\\\n
// b" gives echo, a, b; inside single quotes it stays in the word. A line that is blank or empty
// gives a null vector.
TEST_F(command_line_test, fast_path_splits_simple_lines_like_the_shell) {
  struct case_ {
    const char *line;
    words expected;
  } cases[] = {
      {"gcc -c foo.c", {"gcc", "-c", "foo.c"}},
      {"  \tgcc   -o  x\t y ", {"gcc", "-o", "x", "y"}},
      {"echo '' x", {"echo", "", "x"}},
      {"echo 'a b' c'd e'", {"echo", "a b", "cd e"}},
      {"echo a\\ b", {"echo", "a b"}},
      {"echo a\\", {"echo", "a"}},
      {"echo a\\\\b \\'x\\;", {"echo", "a\\b", "'x;"}},
      {"printf %s\\n x", {"printf", "%s\\n", "x"}},
      {"echo a=b", {"echo", "a=b"}},
      {"echo a\\\n   b", {"echo", "a", "b"}},
      {"echo \\\n   b", {"echo", "b"}},
      {"echo 'a\\\nb'", {"echo", "a\\\nb"}},
      {"   ", {"<null>"}},
      {"", {"<null>"}},
  };
  for (const case_ &c : cases) EXPECT_EQ(split(c.line), c.expected) << c.line;
}

// Redirection, cd or exit as the first word, an assignment before the command, double quotes,
// globs, an unterminated quote, test, backquotes and "~{" each send the unchanged line to the
// shell.
TEST_F(command_line_test,
       shell_is_needed_for_special_characters_builtins_and_assignments) {
  const char *lines[] = {
      "echo a > b",     "cd sub && make",
      "cd sub",         "exit",
      "FOO=1 prog",     "a=b",
      "echo \"$HOME\"", "echo \"a\\b\"",
      "ls *.c",         "echo 'unterminated",
      "test -f x",      "echo `date`",
      "echo \"\"",      "x ~{y}",
  };
  for (const char *line : lines)
    EXPECT_EQ(split(line), through_shell(line)) << line;
  // A built-in name only matters as the first word.
  EXPECT_EQ(split("echo cd exit"), (words{"echo", "cd", "exit"}));
}

TEST_F(command_line_test, shell_path_keeps_continuations_and_honours_flags) {
  // On the shell path the backslash-newline is kept inside the single command word.
  EXPECT_EQ(split("echo a \\\n  b > x"), through_shell("echo a \\\n  b > x"));
  // Not the default shell, other flags or a non-blank IFS: always the shell.
  EXPECT_EQ(split("gcc x", nullptr, "/other/bash"),
            (words{"/other/bash", "-c", "gcc x"}));
  // Flags are split at blanks, so "-x  -c" becomes two words before the command.
  EXPECT_EQ(split("gcc x", nullptr, nullptr, "-x  -c"),
            (words{shell_settings.default_shell, "-x", "-c", "gcc x"}));
  EXPECT_EQ(split("gcc x", nullptr, nullptr, "-c", ":"),
            through_shell("gcc x"));
  // "-ec" still counts as default flags, so the fast path applies and yields gcc, x.
  EXPECT_EQ(split("gcc x", nullptr, nullptr, "-ec"), (words{"gcc", "x"}));
  // No flags: "-c", or "-ec" under .POSIX.
  EXPECT_EQ(split("a > b", nullptr, nullptr, ""), through_shell("a > b"));
  reader.posix_mode = true;
  // With posix_mode on, null flags mean "-ec"; the empty string just before, with posix_mode off,
  // meant "-c".
  EXPECT_EQ(split("a > b", nullptr, nullptr, nullptr),
            (words{shell_settings.default_shell, "-ec", "a > b"}));
}

TEST_F(command_line_test, just_print_gives_an_empty_vector_unless_recursive) {
  // Under just_print a line needing the shell comes back as one empty word. command_flag_recursive
  // gives the normal shell vector, and a fast-path line is split as usual.
  settings.just_print = 1;
  EXPECT_EQ(split("echo a > b"), (words{""}));
  EXPECT_EQ(
      split("echo a > b", nullptr, nullptr, "-c", "", command_flag_recursive),
      through_shell("echo a > b"));
  EXPECT_EQ(split("echo a"), (words{"echo", "a"}));
}

// A recipe line that expanded to several lines runs them one by one; each
// next command starts just after the newline that ended the previous one.
TEST_F(command_line_test, newline_ends_a_command_and_the_next_starts_after_it) {
  std::string rest;
  // The first command stops at the newline. rest still begins with the '@' of the next line.
  EXPECT_EQ(split("echo a\n@echo b > x\nls", &rest), (words{"echo", "a"}));
  EXPECT_EQ(rest, "@echo b > x\nls");
  EXPECT_EQ(split("echo b > x\nls", &rest), through_shell("echo b > x"));
  EXPECT_EQ(rest, "ls");
  EXPECT_EQ(split("ls", &rest), (words{"ls"}));
  EXPECT_EQ(rest, "<none>");
  // An empty command before the newline: no vector, go on after it.
  EXPECT_EQ(split("  \n-echo c", &rest), (words{"<null>"}));
  EXPECT_EQ(rest, "-echo c");
  // A trailing newline gives an empty rest, not a null one.
  EXPECT_EQ(split("echo a\n", &rest), (words{"echo", "a"}));
  EXPECT_EQ(rest, "");
  // Without a rest pointer the newline belongs to the command.
  EXPECT_EQ(split("echo a;\necho b"), through_shell("echo a;\necho b"));
}

// Under one_shell the whole recipe goes to the shell in one call, and no rest is returned. Each
// line that starts a command loses its leading blanks and its '@', '-' and '+' prefixes: "
// -+false" becomes "false". A line after a backslash-newline is not a new command, so it keeps
// "@c".
TEST_F(command_line_test, one_shell_gives_the_whole_recipe_to_one_shell) {
  reader.one_shell = true;
  std::string rest;
  EXPECT_EQ(split("echo a\n@echo b\n  -+false \\\n@c", &rest),
            through_shell("echo a\necho b\nfalse \\\n@c"));
  EXPECT_EQ(rest, "<none>");
  // A single line with no newline still takes the fast path under one_shell.
  EXPECT_EQ(split("true"), (words{"true"}));
  // Another interpreter gets the text as it stands.
  EXPECT_EQ(split("print(1)\n@print(2)", nullptr, "/usr/bin/python3"),
            (words{"/usr/bin/python3", "-c", "print(1)\n@print(2)"}));
}

// build_command_argv takes the shell, flags and IFS from SHELL, .SHELLFLAGS and IFS after
// expanding them. "$(FLAGS) -c" becomes "-e -c", which is not a default flag set and so forces the
// shell. IFS expands to empty through an undefined variable while warn_undefined_variables is on.
TEST_F(command_line_test, build_command_argv_reads_the_shell_variables) {
  set("SHELL", shell_settings.default_shell);
  set(".SHELLFLAGS", "-c");
  std::string line = "gcc x";
  char **argv = build_command_argv(line.data(), nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(words_of(argv), (words{"gcc", "x"}));
  free_command_argv(argv);
  set("FLAGS", "-e");
  set(".SHELLFLAGS", "$(FLAGS) -c");
  set("IFS", "$(UNDEFINED)");
  settings.warn_undefined_variables = 1;
  argv = build_command_argv(line.data(), nullptr, nullptr, 0, nullptr);
  // Reset at once, because settings is global and later tests read it.
  settings.warn_undefined_variables = 0;
  EXPECT_EQ(words_of(argv),
            (words{shell_settings.default_shell, "-e", "-c", "gcc x"}));
  free_command_argv(argv);
}

// ":" run by /bin/sh counts as a no-op and "true" does not. A shell counts as POSIX by its last
// path component, with either slash kind, ignoring case and a ".exe" suffix; "zsh5", a trailing
// slash and the empty string do not count.
TEST_F(command_line_test, noop_command_and_posix_shell_names) {
  std::string line = ":";
  char **argv =
      split_command_line(line.data(), nullptr, "/bin/sh", "-c", "", 0, nullptr);
  EXPECT_TRUE(is_noop_command(argv));
  free_command_argv(argv);
  char *not_noop[] = {(char *)"/bin/sh", (char *)"-c", (char *)"true", nullptr};
  EXPECT_FALSE(is_noop_command(not_noop));

  struct case_ {
    const char *path;
    bool posix;
  } cases[] = {
      {"/bin/sh", true},
      {"C:\\bin\\bash.exe", true},
      {"sh.exe", true},
      {"RKSH", true},
      {"/usr/bin/dash", true},
      {"zsh", true},
      {"/bin/shell", false},
      {"tcsh", false},
      {"cmd.exe", false},
      {"zsh5", false},
      {"", false},
      {"/bin/sh/", false},
  };
  for (const case_ &c : cases)
    EXPECT_EQ(is_posix_shell_name(c.path), c.posix) << c.path;
}

// This test starts with /bin/sh as the default and no missing shell. The search walks PATH past a
// missing directory and an empty entry. default_shell changes only when a shell is found.
TEST_F(command_line_test, shell_search_on_posix) {
  EXPECT_FALSE(shell_settings.shell_not_found);
  EXPECT_STREQ(shell_settings.default_shell, "/bin/sh");
  scratch_directory dir;
  std::string my_shell = dir.write("mysh", "", true);
  set("PATH", ("/nonexistent::" + dir.path).c_str());
  EXPECT_TRUE(find_and_set_shell("mysh"));
  EXPECT_EQ(shell_settings.default_shell, my_shell);
  EXPECT_FALSE(find_and_set_shell("no-such-shell"));
  EXPECT_EQ(shell_settings.default_shell, my_shell);
  // cmd.exe means nothing special here: it is just not found.
  EXPECT_FALSE(find_and_set_shell("cmd.exe"));
  // Failed lookups leave the POSIX conventions in force.
  EXPECT_TRUE(shell_settings.unixy);
  EXPECT_FALSE(shell_settings.batch_mode_shell);
}

TEST_F(command_line_test, shell_assignment_goes_through_the_search) {
  // After exec_setup an assignment to SHELL goes through the shell search. The stored value
  // becomes the full path found, and a name that is not found keeps the previous value.
  exec_setup();
  scratch_directory dir;
  std::string my_shell = dir.write("mysh", "", true);
  set("PATH", dir.path.c_str());
  assign_variable(nullptr, "SHELL", "mysh", origin_makefile, flavor_recursive,
                  false);
  EXPECT_EQ(value_of("SHELL"), my_shell);
  assign_variable(nullptr, "SHELL", "no-such-shell", origin_makefile,
                  flavor_recursive, false);
  EXPECT_EQ(value_of("SHELL"), my_shell);
  // Clears the variable hooks exec_setup changed, so later tests get plain assignments.
  vars_hooks = variable_hooks{};
}

// ---- The Windows rules, run natively --------------------------------------

class windows_shell_test : public command_line_test {
 protected:
  // Applies the Windows conventions on this host and points TMPDIR at the scratch directory; batch
  // files are then created there, as the name check below shows.
  void SetUp() override {
    command_line_test::SetUp();
    reset_shell_state(windows_shell_conventions());
    setenv("TMPDIR", dir.path.c_str(), 1);
  }
  void TearDown() override {
    // TMPDIR is removed before the base teardown so it does not leak into other tests.
    unsetenv("TMPDIR");
    command_line_test::TearDown();
  }
  // Splits with batch files allowed; the batch file's contents go to
  // *contents and the file is removed.
  static words split_with_batch(const char *line, std::string *contents,
                                std::string *rest_text = nullptr) {
    std::string copy = line;
    char *rest = nullptr;
    // A non-null batch_file pointer lets the split write a batch file and return its name. The
    // name is replaced with "<batch>" so expectations do not depend on it.
    char *batch_file = nullptr;
    char **argv = split_command_line(copy.data(), rest_text ? &rest : nullptr,
                                     shell_settings.default_shell, "-c", "", 0,
                                     &batch_file);
    if (rest_text) *rest_text = rest ? rest : "<none>";
    words result = words_of(argv);
    free_command_argv(argv);
    contents->clear();
    if (batch_file) {
      *contents = read_file(batch_file);
      for (std::string &word : result)
        if (word == batch_file) word = "<batch>";
      // The caller removes the file and frees its name.
      remove(batch_file);
      free(batch_file);
    }
    return result;
  }
  // Built with the fixture, before SetUp runs, so SetUp can use dir.path.
  scratch_directory dir;
};

// A full cmd path keeps its case, has its backslashes turned into slashes and turns on batch mode.
// Simple lines still run directly, with backslash as an ordinary character except before a quote.
// Redirection, an assignment prefix, or a builtin followed by arguments goes to a batch file that
// starts with "@echo off". There a backslash-newline is removed and the following blanks are kept:
// "& \\\n  echo" becomes "&   echo".
TEST_F(windows_shell_test,
       cmd_runs_simple_commands_directly_and_others_from_batch_files) {
  ASSERT_TRUE(find_and_set_shell("C:\\WINDOWS\\system32\\CMD.EXE"));
  EXPECT_STREQ(shell_settings.default_shell, "C:/WINDOWS/system32/CMD.EXE");
  EXPECT_TRUE(shell_settings.batch_mode_shell);
  EXPECT_FALSE(shell_settings.unixy);
  std::string contents;
  struct case_ {
    const char *line;
    words expected;
    const char *batch;
  } cases[] = {
      {"gcc -c foo.c", {"gcc", "-c", "foo.c"}, ""},
      // A lone word is compared exactly, a first word ignoring case.
      {"DIR", {"DIR"}, ""},
      {"DIR /w", {"<batch>"}, "@echo off\nDIR /w\n"},
      {"prog \"\" x", {"prog", "", "x"}, ""},
      {"echo a > b", {"<batch>"}, "@echo off\necho a > b\n"},
      {"FOO=1 prog", {"<batch>"}, "@echo off\nFOO=1 prog\n"},
      {"prog a=b", {"prog", "a=b"}, ""},
      {"prog a\\ b \"x\\\"y\"", {"prog", "a\\", "b", "x\"y"}, ""},
      {"set x=1 & \\\n  echo y",
       {"<batch>"},
       "@echo off\nset x=1 &   echo y\n"},
  };
  for (const case_ &c : cases) {
    EXPECT_EQ(split_with_batch(c.line, &contents), c.expected) << c.line;
    EXPECT_EQ(contents, c.batch) << c.line;
  }
}

// Batch file names are "<prefix>-<hex counter>.bat" in the temp directory. The counter is read
// from the first name. With the next two names created in advance, the next call passes over both
// and takes counter + 3.
TEST_F(windows_shell_test, batch_files_get_fresh_names) {
  FILE *stream;
  char *first = make_temp_batch_file("make77", false, &stream);
  fclose(stream);
  std::string prefix = dir.path + "/make77-";
  ASSERT_EQ(std::string(first).compare(0, prefix.size(), prefix), 0) << first;
  // Read as hex, to match the %x used to build the taken names.
  unsigned counter = std::stoul(first + prefix.size(), nullptr, 16);
  EXPECT_EQ(std::string(first).substr(std::string(first).size() - 4), ".bat");
  // Names that exist already are passed over.
  char taken[64];
  for (unsigned n = counter + 1; n <= counter + 2; ++n) {
    snprintf(taken, sizeof taken, "make77-%x.bat", n);
    dir.write(taken, "");
  }
  char *next = make_temp_batch_file("make77", false, &stream);
  fclose(stream);
  snprintf(taken, sizeof taken, "make77-%x.bat", counter + 3);
  EXPECT_EQ(next, dir.path + "/" + taken);
  free(first);
  free(next);
}

// With no sh.exe on PATH the shell is reported missing and keeps the name "sh.exe". Lines needing
// a shell then go to batch files, while simple ones still run directly.
TEST_F(windows_shell_test,
       without_a_posix_shell_commands_go_through_batch_files) {
  // The start state: no sh.exe found, batch mode.
  set("PATH", "/nonexistent");
  find_default_shell();
  EXPECT_TRUE(shell_settings.shell_not_found);
  EXPECT_STREQ(shell_settings.default_shell, "sh.exe");
  std::string contents;
  EXPECT_EQ(split_with_batch("echo a | b", &contents), (words{"<batch>"}));
  EXPECT_EQ(contents, "@echo off\necho a | b\n");
  EXPECT_EQ(split_with_batch("prog x", &contents), (words{"prog", "x"}));
}

// A sh.exe found on a ';'-separated PATH becomes the default by its full path and brings the POSIX
// conventions: no batch file is written, rest works as on POSIX, and single quotes group words.
TEST_F(windows_shell_test, sh_found_on_the_path_makes_a_posix_shell) {
  std::string found = dir.write("sh.exe", "", true);
  set("PATH", ("C:\\nowhere;" + dir.path).c_str());
  find_default_shell();
  EXPECT_FALSE(shell_settings.shell_not_found);
  EXPECT_EQ(shell_settings.default_shell, found);
  EXPECT_TRUE(shell_settings.unixy);
  EXPECT_FALSE(shell_settings.batch_mode_shell);
  std::string contents, rest;
  EXPECT_EQ(split_with_batch("echo a > b\necho c", &contents, &rest),
            through_shell("echo a > b"));
  EXPECT_EQ(rest, "echo c");
  EXPECT_EQ(contents, "");
  EXPECT_EQ(split_with_batch("cc 'a b'", &contents), (words{"cc", "a b"}));

  // Assigning cmd switches to batch mode even with sh.exe at hand; a path
  // naming sh switches back.
  EXPECT_TRUE(find_and_set_shell("cmd"));
  // A bare "cmd" is accepted and switches to batch mode.
  EXPECT_TRUE(shell_settings.batch_mode_shell);
  EXPECT_FALSE(shell_settings.unixy);
  EXPECT_TRUE(find_and_set_shell(found.c_str()));
  EXPECT_TRUE(shell_settings.unixy);
  EXPECT_FALSE(shell_settings.batch_mode_shell);
}

// Only the last path component decides, so a cmd.exe path whose directories contain "sh" stays a
// batch shell. "mycmd.exe" is not taken for cmd and is not found.
TEST_F(windows_shell_test, a_cmd_path_containing_sh_stays_a_batch_shell) {
  EXPECT_TRUE(find_and_set_shell("C:/Users/joshua/cmd.exe"));
  EXPECT_TRUE(shell_settings.batch_mode_shell);
  EXPECT_FALSE(shell_settings.unixy);
  EXPECT_FALSE(find_and_set_shell("C:/x/mycmd.exe"));
}

// Under one_shell with cmd, every line goes into one batch file after "@echo off", with its
// prefixes dropped. Here a backslash-newline also drops the next line's leading blanks, so "echo b
// \\\n   c" becomes "echo b c".
TEST_F(windows_shell_test,
       one_shell_with_cmd_writes_every_line_to_a_batch_file) {
  ASSERT_TRUE(find_and_set_shell("cmd.exe"));
  reader.one_shell = true;
  std::string contents;
  EXPECT_EQ(split_with_batch("echo a\n@echo b \\\n   c\n-+del x", &contents),
            (words{"<batch>"}));
  EXPECT_EQ(contents, "@echo off\necho a\necho b c\ndel x\n");
}

}  // namespace
