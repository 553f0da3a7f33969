#include "output/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "driver/driver_state.h"
#include "support/char_class.h"

namespace {

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    fill_char_class_table();
    driver.program_name = "zuvmake";
    driver.make_level = 0;
  }
  void TearDown() override { driver.make_level = 0; }
};

std::string error_text(const makefile_location *where, const char *text) {
  testing::internal::CaptureStderr();
  error(where, "%s", text);
  return testing::internal::GetCapturedStderr();
}

TEST_F(Messages, ErrorPrefixes) {
  makefile_location located = {"rules.mk", 12};
  makefile_location nameless = {nullptr, 7};
  EXPECT_EQ(error_text(&located, "oops"), "rules.mk:12: oops\n");
  EXPECT_EQ(error_text(&nameless, "oops"), "zuvmake: oops\n");
  EXPECT_EQ(error_text(nullptr, "oops"), "zuvmake: oops\n");
  driver.make_level = 2;
  EXPECT_EQ(error_text(nullptr, "oops"), "zuvmake[2]: oops\n");
  EXPECT_EQ(error_text(&located, "oops"), "rules.mk:12: oops\n");
}

TEST_F(Messages, MessageWithAndWithoutPrefix) {
  testing::internal::CaptureStdout();
  message(false, "%s", "");
  message(true, "Nothing to be done for '%s'.", "all");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nzuvmake: Nothing to be done for 'all'.\n");
}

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
  driver.make_level = 3;
  EXPECT_EXIT(fatal(nullptr, "No targets"), ::testing::ExitedWithCode(2),
              "^zuvmake\\[3\\]: \\*\\*\\* No targets\\.  Stop\\.\n$");
}

TEST_F(Messages, DirectoryLines) {
  driver.current_directory = "/tmp/w";
  driver.current_directory_known = true;
  testing::internal::CaptureStdout();
  announce_directory(true);
  driver.make_level = 1;
  announce_directory(false);
  driver.current_directory_known = false;
  announce_directory(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "zuvmake: Entering directory '/tmp/w'\n"
            "zuvmake[1]: Leaving directory '/tmp/w'\n"
            "zuvmake[1]: Entering an unknown directory\n");
}

}  // namespace
