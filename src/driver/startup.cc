// The start-up sequence: process-wide tables, switches, directories, then
// reading the makefiles and updating the goals.
#include "driver/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver_state.h"
#include "driver/program_name.h"
#include "driver/settings.h"
#include "driver/switches.h"
#include "output/messages.h"
#include "output/output.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/strcache.h"

namespace {

// The first argument, possibly rewritten to an absolute path.
struct startup_state {
  char *first_argument = nullptr;
  std::string full_first_argument;
};

startup_state start;

void prepare_process(int argc, char **argv) {
  host_install_crash_handler();
  fill_char_class_table();
  output_setup();
  static char empty[] = "";
  start.first_argument = argc > 0 && argv[0] ? argv[0] : empty;
  host_set_command_name(start.first_argument);
  driver.program_name = derive_program_name(start.first_argument, host());
}

void read_starting_directory() {
  if (host_current_directory(driver.current_directory)) {
    driver.current_directory_known = true;
    driver.directory_at_start = driver.current_directory;
    driver.directory_at_start_known = true;
  } else {
    error_with_errno("", "getcwd");
    driver.current_directory.clear();
  }
}

void suspend_for_debugger() {
  fprintf(stderr, "%s (pid = %ld)\n", start.first_argument, host_process_id());
  fprintf(stderr, "%s is suspending for 30 seconds...", start.first_argument);
  host_sleep_milliseconds(30000);
  fprintf(stderr, "done sleep(30). Continuing.\n");
}

void make_first_argument_absolute() {
  if (!program_argument_needs_full_path(start.first_argument, host())) return;
  start.full_first_argument = host_full_path(start.first_argument);
  start.first_argument = start.full_first_argument.data();
}

// -C: strip trailing separators (never the first character), then change.
void change_directories() {
  for (unsigned i = 0; i < settings.directories.count; ++i) {
    std::string directory = settings.directories.list[i];
    while (directory.size() > 1 &&
           (directory.back() == '/' ||
            (host().backslash_separates && directory.back() == '\\')))
      directory.pop_back();
    if (!host_change_directory(directory.c_str()))
      fatal_with_errno(directory.c_str());
  }
}

void reread_directory_after_change() {
  if (settings.directories.count == 0) return;
  if (host_current_directory(driver.current_directory)) {
    driver.current_directory_known = true;
  } else {
    error_with_errno("", "getcwd");
    driver.current_directory.clear();
    driver.current_directory_known = false;
  }
}

// With no rules known, a goal is up to date when the file exists and cannot
// be made otherwise.
void update_goals_without_rules() {
  for (unsigned i = 0; i < plain_arguments.goals.count; ++i) {
    const char *goal = plain_arguments.goals.list[i];
    if (!host_file_exists(goal))
      fatal(nullptr, "No rule to make target '%s'", goal);
    message(true, "Nothing to be done for '%s'.", goal);
  }
}

}  // namespace

int run_make(int argc, char **argv, char **) {
  prepare_process(argc, argv);
  strcache_setup();
  read_starting_directory();

  parse_switches(argc, argv, false);

  if (settings.suspend_for_debug) suspend_for_debugger();
  if (settings.version) {
    show_version();
    finish_and_exit(0);
  }
  if (settings.debug_level & debug_basic) show_version();

  make_first_argument_absolute();
  change_directories();
  if (!settings.silent &&
      (settings.directories.count > 0 || driver.make_level > 0))
    settings.print_directory = 1;
  if (settings.no_print_directory) settings.print_directory = 0;
  if (settings.no_builtin_variables) settings.no_builtin_rules = 1;
  reread_directory_after_change();

  if (plain_arguments.goals.count == 0)
    fatal(nullptr, "No targets specified and no makefile found");
  update_goals_without_rules();
  finish_and_exit(0);
}
