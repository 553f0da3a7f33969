// What job control prints and computes without running anything: the
// failure lines, signal descriptions, and the -l load estimate.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "exec/job.h"

namespace {

TEST(job_report, failure_lines) {
  struct {
    const char *file;
    int code, signal;
    bool core, ignored;
    const char *location_line, *error_line;
  } cases[] = {
      {"Makefile", 2, 0, false, false,
       "Makefile:7: recipe for target 't' failed", "*** [t] Error 2"},
      {"Makefile", 1, 0, false, true,
       "Makefile:7: recipe for target 't' failed", "[t] Error 1 (ignored)"},
      {nullptr, 127, 0, false, false, "<builtin>: recipe for target 't' failed",
       "*** [t] Error 127"},
      {"Makefile", 0, SIGINT, false, false,
       "Makefile:7: recipe for target 't' failed", "*** [t] Interrupt"},
      {"Makefile", 0, SIGSEGV, true, true,
       "Makefile:7: recipe for target 't' failed",
       "[t] Segmentation fault (core dumped) (ignored)"},
  };
  for (const auto &c : cases) {
    failure_lines lines = format_child_failure(c.file, 7, "t", c.code, c.signal,
                                               c.core, c.ignored);
    EXPECT_EQ(lines.location_line, c.location_line);
    EXPECT_EQ(lines.error_line, c.error_line);
  }
}

TEST(job_report, signal_descriptions) {
  // The platform's own texts; these are the same on every POSIX host.
  EXPECT_EQ(signal_description(SIGINT), "Interrupt");
  EXPECT_EQ(signal_description(SIGTERM), "Terminated");
  struct {
    int number;
    const char *text;
  } table[] = {
      {2, "Interrupt"},
      {4, "Illegal Instruction"},
      {8, "Floating point exception"},
      {11, "Segmentation fault"},
      {15, "Terminated"},
      {22, "Aborted"},
      {1, "unknown signal"},
      {21, "unknown signal"},
      {0, "Signal 0"},
      {23, "Signal 23"},
      {-3, "Signal -3"},
  };
  for (const auto &entry : table)
    EXPECT_EQ(signal_table_description(entry.number), entry.text)
        << entry.number;
}

TEST(job_report, load_estimate_counts_recent_starts) {
  jobs = job_control_state{};
  EXPECT_DOUBLE_EQ(estimated_load(0.5, 100), 0.5);
  jobs.recent_job_starts = 8;  // eight starts within second 100
  EXPECT_DOUBLE_EQ(estimated_load(0.0, 100), 2.0);
  // In the next second they count a quarter each...
  EXPECT_DOUBLE_EQ(estimated_load(0.0, 101), 0.5);
  jobs.recent_job_starts = 4;
  EXPECT_DOUBLE_EQ(estimated_load(1.0, 101), 1.0 + 0.25 * (4 + 2.0));
  // ...and not at all once a second passed without a look.
  EXPECT_DOUBLE_EQ(estimated_load(0.0, 103), 0.0);
  jobs = job_control_state{};
}

}  // namespace
