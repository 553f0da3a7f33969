// The driver's own state: where we started and how the end goes.  Who the
// run is (program name, make level, current directory) lives in the output
// layer's record, `messages` (output/messages.h).
#pragma once
#include <string>

struct driver_state {
  std::string directory_at_start;  // where the exit routine goes back to
  bool directory_at_start_known = false;
  bool exiting = false;         // finish_and_exit has begun
  bool verify_at_exit = false;  // debugging asked for a final check
  bool version_shown = false;
  const char *stdin_makefile = nullptr;  // temporary copy of "-f -"
  // The output lock was made by this run, not passed down by a parent: a
  // restart must not hand it to the new run, which makes its own.
  bool own_output_lock = false;
};

extern driver_state driver;

// Ends the program through the orderly clean-up; never returns.  Installed
// at start-up as messages.exit_function, so fatal errors end here too.
[[noreturn]] void finish_and_exit(int status);
// "ZUV Make <version>" and "Built for <host>", once per run.
void show_version();
// The usage text, to standard error when `bad` is set.
void show_usage(bool bad);
