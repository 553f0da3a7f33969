#include "driver/program_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct name_case {
  const char *argument;
  bool windows;
  const char *name;
  const char *argument_after;  // the first argument once ".exe" is cut
};

TEST(ProgramName, DerivedFromFirstArgument) {
  const name_case cases[] = {
      {"", false, "make", ""},
      {"/usr/bin/zuvmake", false, "zuvmake", "/usr/bin/zuvmake"},
      {"zuvmake", false, "zuvmake", "zuvmake"},
      // On POSIX a backslash is an ordinary character of the name.
      {"dir\\make.exe", false, "dir\\make.exe", "dir\\make.exe"},
      {"C:\\tools\\make.exe", true, "make", "C:\\tools\\make"},
      {"C:\\tools\\MAKE.EXE", true, "MAKE.EXE", "C:\\tools\\MAKE.EXE"},
      {"MAKE.EXE", true, "MAKE.EXE", "MAKE.EXE"},
      // A slash anywhere wins over backslashes and the suffix stays.
      {"c:/tools\\sub/make.exe", true, "make.exe", "c:/tools\\sub/make.exe"},
      // The suffix is cut whenever the text from the backslash on is
      // longer than the suffix itself.
      {"x\\.exe", true, "", "x\\"},
      {"x\\a.exe", true, "a", "x\\a"},
  };
  for (const name_case &c : cases) {
    std::string argument = c.argument;
    const host_conventions &conventions =
        c.windows ? windows_conventions() : posix_conventions();
    EXPECT_STREQ(derive_program_name(argument.data(), conventions), c.name)
        << c.argument;
    EXPECT_STREQ(argument.c_str(), c.argument_after) << c.argument;
  }
}

TEST(ProgramName, FullPathNeededOnlyForPathForms) {
  EXPECT_TRUE(
      program_argument_needs_full_path("../zuvmake", posix_conventions()));
  EXPECT_TRUE(
      program_argument_needs_full_path("./zuvmake", posix_conventions()));
  EXPECT_FALSE(
      program_argument_needs_full_path("zuvmake", posix_conventions()));
  EXPECT_FALSE(program_argument_needs_full_path("a:b", posix_conventions()));
  EXPECT_TRUE(
      program_argument_needs_full_path("C:make", windows_conventions()));
  EXPECT_TRUE(
      program_argument_needs_full_path("..make", windows_conventions()));
  EXPECT_TRUE(
      program_argument_needs_full_path("bin\\make", windows_conventions()));
  EXPECT_FALSE(program_argument_needs_full_path("make", windows_conventions()));
}

}  // namespace
