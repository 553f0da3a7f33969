// The Windows start-up conventions, checked on every host: command-line
// quoting, the environment block, the extension search order and "#!"
// interpreters.
#include "exec/windows_command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Each case pairs an argument with its expected written form: a blank, a tab or an empty argument
// makes it enclosed in quotes, and backslashes are doubled only where a quote follows them,
// whether a literal quote or the closing one, so "c:\dir\x y\f" keeps its single backslashes.
TEST(windows_command_line,
     arguments_are_quoted_so_the_runtime_splits_them_back) {
  struct case_ {
    const char *argument;
    const char *written;
  } cases[] = {
      {"abc", "abc"},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"", "\"\""},
      {"a\\\"b", "a\\\\\\\"b"},  // a\"b: three backslashes, quote
      {"\"", "\\\""},
      {"a b\\", "\"a b\\\\\""},        // trailing backslash doubled
      {"a b\\\\", "\"a b\\\\\\\\\""},  // two become four
      {"a\\", "a\\"},                  // not enclosed: unchanged
      {"c:\\dir\\x y\\f", "\"c:\\dir\\x y\\f\""},
      {"x\\\\\"y z", "\"x\\\\\\\\\\\"y z\""},  // x\\"y z: five backslashes
  };
  for (const case_ &c : cases)
    EXPECT_EQ(quote_windows_argument(c.argument), c.written) << c.argument;
}

TEST(windows_command_line,
     arguments_are_joined_by_blanks_and_scripts_get_their_interpreter) {
  char *argv[] = {(char *)"prog", (char *)"a b", (char *)"", (char *)"x",
                  nullptr};
  // With no interpreter, the arguments are joined by single blanks, and an empty argument stays
  // visible as "".
  EXPECT_EQ(windows_command_line(argv, nullptr, nullptr),
            "prog \"a b\" \"\" x");
  char *script[] = {(char *)"tool", (char *)"1", (char *)"two words", nullptr};
  // The interpreter and the script's full path take the place of argv[0] ("tool"), and the
  // remaining arguments follow, quoted as usual.
  EXPECT_EQ(windows_command_line(script, "sh", "C:/bin/tool"),
            "sh C:/bin/tool 1 \"two words\"");
}

TEST(windows_command_line, environment_block_is_sorted_ignoring_case) {
  char *environment[] = {(char *)"b=1",    (char *)"A=2",      (char *)"a=0",
                         (char *)"PATH=x", (char *)"Path_2=y", nullptr};
  // The explicit length of 29 keeps the embedded NULs: 4+4+4+7+9 bytes of entries plus the final
  // NUL. "a=0" sorts before "A=2" because the letters tie and '0' < '2'.
  std::string expected("a=0\0A=2\0b=1\0PATH=x\0Path_2=y\0\0", 29);
  EXPECT_EQ(windows_environment_block(environment), expected);
  // A null environment still yields a terminated, empty block.
  EXPECT_EQ(windows_environment_block(nullptr), std::string(1, '\0'));
}

struct fake_disk {
  std::set<std::string> files;
  std::vector<std::string> tried;
};

// Records every name asked for, so the test can check the search order, and succeeds only for
// names on the fake disk.
bool look_up(const std::string &candidate, std::string *full_path,
             void *context) {
  fake_disk *disk = static_cast<fake_disk *>(context);
  disk->tried.push_back(candidate);
  if (!disk->files.count(candidate)) return false;
  *full_path = "C:/bin/" + candidate;
  return true;
}

TEST(windows_command_line, programs_are_found_by_extension_in_order) {
  struct case_ {
    std::set<std::string> files;
    const char *found;
  } cases[] = {
      {{"prog.com", "prog", "prog.bat", "prog.cmd", "prog.exe"},
       "C:/bin/prog.exe"},
      {{"prog.com", "prog", "prog.bat", "prog.cmd"}, "C:/bin/prog.cmd"},
      {{"prog.com", "prog", "prog.bat"}, "C:/bin/prog.bat"},
      {{"prog.com", "prog"}, "C:/bin/prog"},
      {{"prog.com"}, "C:/bin/prog.com"},
      {{}, ""},
  };
  for (const case_ &c : cases) {
    fake_disk disk{c.files, {}};
    std::string full;
    // Across the cases, .exe wins over .cmd, .cmd over .bat, .bat over the bare name, and the bare
    // name over .com.
    bool found = find_windows_program("prog", look_up, &disk, &full);
    EXPECT_EQ(found ? full : "", c.found);
  }
  fake_disk none;
  std::string full;
  find_windows_program("prog", look_up, &none, &full);
  // On an empty disk all five candidates are tried, which shows the full order.
  EXPECT_EQ(none.tried,
            (std::vector<std::string>{"prog.exe", "prog.cmd", "prog.bat",
                                      "prog", "prog.com"}));
}

TEST(windows_command_line, script_interpreters_and_batch_names) {
  struct case_ {
    std::string bytes;
    const char *interpreter;
  } cases[] = {
      {"#!/bin/sh\necho hi\n", "sh"},
      {"#!/usr/bin/env python3\r\nprint()", "env python3"},
      {"#!perl -w\n", "perl -w"},
      {"#!", ""},
      {"echo hi\n", ""},
      {"MZ\x90", ""},
  };
  // The text after "#!" up to the line end is returned without a trailing CR; there is none
  // without "#!".
  for (const case_ &c : cases)
    EXPECT_EQ(script_interpreter(c.bytes.data(), c.bytes.size()), c.interpreter)
        << c.bytes;

  EXPECT_TRUE(is_windows_batch_name("C:/a b/x.bat"));
  EXPECT_TRUE(is_windows_batch_name("X.CMD"));
  // A bare extension with no name before it does not count as a batch name.
  EXPECT_FALSE(is_windows_batch_name(".bat"));
  EXPECT_FALSE(is_windows_batch_name("x.exe"));

  char *environment[] = {(char *)"PATHX=1", (char *)"Path=C:\\bin",
                         (char *)"PATH=D:\\", nullptr};
  // The name matches ignoring case but not as a prefix (PATHX), and the first match wins over the
  // later "PATH".
  EXPECT_STREQ(windows_search_path(environment), "C:\\bin");
  char *no_path[] = {(char *)"A=1", nullptr};
  EXPECT_EQ(windows_search_path(no_path), nullptr);
}

}  // namespace
