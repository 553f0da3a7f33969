// Process-wide state kept by the driver: who we are, where we started, and
// how the run is going.
#pragma once
#include <string>

struct driver_state {
  const char *program_name = "make";  // prefix of messages, usage line
  std::string current_directory;      // working directory, '/' separators
  bool current_directory_known = false;
  std::string directory_at_start;  // where the exit routine goes back to
  bool directory_at_start_known = false;
  unsigned make_level = 0;      // MAKELEVEL at start
  unsigned restart_count = 0;   // MAKE_RESTARTS at start
  bool exiting = false;         // finish_and_exit has begun
  bool verify_at_exit = false;  // debugging asked for a final check
  bool clock_skew_detected = false;
  bool version_shown = false;
  const char *stdin_makefile = nullptr;  // temporary copy of "-f -"
};

extern driver_state driver;

// Ends the program through the orderly clean-up; never returns.
[[noreturn]] void finish_and_exit(int status);
// "ZUV Make <version>" and "Built for <host>", once per run.
void show_version();
// The usage text, to standard error when `bad` is set.
void show_usage(bool bad);
