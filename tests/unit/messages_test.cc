/*
 * Checks the diagnostic printers: error() prefixes "file:line" when the location has a file name,
 * and otherwise the program name, with "[level]" once make_level is nonzero. fatal() adds ".
 * Stop." and leaves with status 2 or through an installed exit function. message() prints with or
 * without that prefix, and announce_directory() prints entering and leaving lines. The fixture
 * resets the shared messages state before and after each test.
 */
#include "output/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/char_class.h"

namespace {

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    fill_char_class_table();
    messages.reset();
    messages.program_name = "zuvmake";
  }
  void TearDown() override { messages.reset(); }
};

// Captures standard error around one error() call and returns exactly what it wrote.
std::string error_text(const makefile_location *where, const char *text) {
  testing::internal::CaptureStderr();
  error(where, "%s", text);
  return testing::internal::GetCapturedStderr();
}

TEST_F(Messages, ErrorPrefixes) {
  makefile_location located = {"rules.mk", 12};
  makefile_location nameless = {nullptr, 7};
  EXPECT_EQ(error_text(&located, "oops"), "rules.mk:12: oops\n");
  // A location with a null file name falls back to the program-name prefix, and its line number 7
  // is not printed.
  EXPECT_EQ(error_text(&nameless, "oops"), "zuvmake: oops\n");
  EXPECT_EQ(error_text(nullptr, "oops"), "zuvmake: oops\n");
  messages.make_level = 2;
  EXPECT_EQ(error_text(nullptr, "oops"), "zuvmake[2]: oops\n");
  // The level shows only in the program-name prefix; a file location stays "rules.mk:12:".
  EXPECT_EQ(error_text(&located, "oops"), "rules.mk:12: oops\n");
}

TEST_F(Messages, MessageWithAndWithoutPrefix) {
  testing::internal::CaptureStdout();
  message(false, "%s", "");
  message(true, "Nothing to be done for '%s'.", "all");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nzuvmake: Nothing to be done for 'all'.\n");
}

// A 5000-byte text, then a short one, then a 20000-byte one: the short message must carry no tail
// of the long one, and the last one must still come out whole.
TEST_F(Messages, LongMessagesArePrintedWholeAndBufferIsReused) {
  std::string long_text(5000, 'x');
  EXPECT_EQ(error_text(nullptr, long_text.c_str()),
            "zuvmake: " + long_text + "\n");
  EXPECT_EQ(error_text(nullptr, "short"), "zuvmake: short\n");
  std::string longer(20000, 'y');
  EXPECT_EQ(error_text(nullptr, longer.c_str()), "zuvmake: " + longer + "\n");
}

TEST_F(Messages, ErrorWithErrnoNamesTheSystemReason) {
  testing::internal::CaptureStderr();
  errno = ENOENT;
  error_with_errno("unlink: ", "foo.o");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zuvmake: unlink: foo.o: No such file or directory\n");
}

TEST_F(Messages, FatalStopsWithStatusTwo) {
  makefile_location where = {"Makefile", 3};
  EXPECT_EXIT(fatal(&where, "missing separator"), ::testing::ExitedWithCode(2),
              "^Makefile:3: \\*\\*\\* missing separator\\.  Stop\\.\n$");
  messages.make_level = 3;
  EXPECT_EXIT(fatal(nullptr, "No targets"), ::testing::ExitedWithCode(2),
              "^zuvmake\\[3\\]: \\*\\*\\* No targets\\.  Stop\\.\n$");
}

// The program's clean-up is installed from above; a fatal error must leave
// through it, with the message already out, rather than exit on its own.
TEST_F(Messages, FatalLeavesThroughTheInstalledExitFunction) {
  // A lambda without captures converts to a plain function pointer; it adds 40 to the status, so
  // exit code 42 shows fatal passed 2 to it, and _Exit leaves without running any further exit
  // handlers.
  messages.exit_function = [](int status) {
    fputs("clean-up ran\n", stderr);
    _Exit(status + 40);
  };
  EXPECT_EXIT(fatal(nullptr, "bad"), ::testing::ExitedWithCode(42),
              "^zuvmake: \\*\\*\\* bad\\.  Stop\\.\nclean-up ran\n$");
}

TEST_F(Messages, DirectoryLines) {
  messages.current_directory = "/tmp/w";
  messages.current_directory_known = true;
  testing::internal::CaptureStdout();
  announce_directory(true);
  messages.make_level = 1;
  announce_directory(false);
  // Once current_directory_known is false, the line names "an unknown directory" in place of the
  // path.
  messages.current_directory_known = false;
  announce_directory(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "zuvmake: Entering directory '/tmp/w'\n"
            "zuvmake[1]: Leaving directory '/tmp/w'\n"
            "zuvmake[1]: Entering an unknown directory\n");
}

}  // namespace
