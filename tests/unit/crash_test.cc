// The crash handler is exercised by crashing on purpose inside a death test;
// the product has no way to trigger it.
#include <gtest/gtest.h>

#include <csignal>

#include "support/host/host.h"
#include "support/settings.h"

namespace {

[[noreturn]] void crash_on_purpose(int signal_number) {
  host_set_command_name("zuvmake --some args");
  host_install_crash_handler();
  raise(signal_number);
  abort();
}

TEST(CrashHandler, ReportsAndExitsWith255) {
  EXPECT_EXIT(crash_on_purpose(SIGSEGV), ::testing::ExitedWithCode(255),
              "^zuvmake: Interrupt/Exception caught \\(code = 0xb, addr = "
              "0x[0-9a-f]+\\)\n$");
  EXPECT_EXIT(crash_on_purpose(SIGFPE), ::testing::ExitedWithCode(255),
              "Interrupt/Exception caught \\(code = 0x8,");
}

TEST(CrashHandler, VerboseReportUnderDebugging) {
  settings.debug_level = debug_verbose | debug_basic;
  EXPECT_EXIT(crash_on_purpose(SIGBUS), ::testing::ExitedWithCode(255),
              "Unhandled exception filter called from program zuvmake\n"
              "ExceptionCode = 7\n");
  settings.debug_level = 0;
}

}  // namespace
