// The restart after remaking makefiles: the same arguments and the same
// environment as this run got, the restart counted up, in the directory
// where this run started.
#include "driver/restart.h"

#include <cstdio>
#include <cstring>

#include "driver/driver_state.h"
#include "driver/dump_data_base.h"
#include "exec/job_tokens.h"
#include "exec/process.h"
#include "exec/recursive_fds.h"
#include "graph/file.h"
#include "output/messages.h"
#include "output/output.h"
#include "support/host/host.h"
#include "support/settings.h"

namespace {

struct restart_inputs {
  int argc = 0;
  char **argv = nullptr;
  char **environment = nullptr;
};

restart_inputs inputs;

// The entry's name is `name` exactly ("MAKELEVEL=..." but not
// "MAKELEVELX=...").
bool entry_named(const char *entry, const char *name) {
  size_t length = strlen(name);
  return strncmp(entry, name, length) == 0 && entry[length] == '=';
}

void go_back_to_starting_directory() {
  if (settings.directories.count == 0) return;
  if (!driver.directory_at_start_known)
    fatal(nullptr, "Couldn't change back to original directory.");
  if (!host_change_directory(driver.directory_at_start.c_str())) {
    error_with_errno("", "chdir");
    fatal(nullptr, "Couldn't change back to original directory.");
  }
}

// The new run inherits what a sub-make would, except a lock this run made
// for itself: it makes its own, and the old one would stay open in it for
// good.
void keep_own_lock_from_new_run() {
  if (!driver.own_output_lock) return;
  int descriptor = output_sync_lock_descriptor();
  if (descriptor >= 0) remove_recursive_fd(descriptor);
}

void show_reexecuting(const std::vector<std::string> &arguments) {
  if (!(settings.debug_level & debug_basic)) return;
  printf("Re-executing[%u]:", messages.restart_count);
  for (const std::string &argument : arguments) printf(" %s", argument.c_str());
  putchar('\n');
  fflush(stdout);
}

// A null-terminated vector over the texts (which must outlive it).
std::vector<char *> as_vector(std::vector<std::string> &texts) {
  std::vector<char *> vector;
  for (std::string &text : texts) vector.push_back(text.data());
  vector.push_back(nullptr);
  return vector;
}

}  // namespace

void remember_for_restart(int argc, char **argv, char **environment) {
  inputs = {argc, argv, environment};
}

std::vector<std::string> restart_arguments(int argc, char **argv,
                                           const char *stdin_copy) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (!stdin_copy) return arguments;
  // Only the "-" of standard input needs a new name: every other makefile
  // name is read again as it was written.
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "-f-") {
      arguments[i] = std::string("-f") + stdin_copy;
    } else if (arguments[i] == "-f" && i + 1 < arguments.size() &&
               arguments[i + 1] == "-") {
      arguments[++i] = stdin_copy;
    }
  }
  arguments.push_back(std::string("-o") + stdin_copy);
  arguments.push_back(std::string("--stdin-copy=") + stdin_copy);
  return arguments;
}

std::vector<std::string> restart_environment(char **environment,
                                             unsigned make_level,
                                             unsigned restarts,
                                             bool directory_announced) {
  char restarts_entry[64];
  snprintf(restarts_entry, sizeof restarts_entry, "MAKE_RESTARTS=%s%u",
           directory_announced ? "-" : "", restarts);
  char level_entry[64];
  snprintf(level_entry, sizeof level_entry, "%s=%u", "MAKELEVEL", make_level);
  std::vector<std::string> entries;
  bool restarts_written = false;
  for (char **entry = environment; entry && *entry; ++entry) {
    if (entry_named(*entry, "MAKELEVEL")) {
      entries.push_back(level_entry);
    } else if (entry_named(*entry, "MAKE_RESTARTS")) {
      if (!restarts_written) entries.push_back(restarts_entry);
      restarts_written = true;
    } else {
      entries.push_back(*entry);
    }
  }
  if (!restarts_written) entries.push_back(restarts_entry);
  return entries;
}

void restart_program() {
  remove_intermediate_files(0);
  if (settings.print_data_base) dump_data_base();
  job_tokens_before_restart();
  keep_own_lock_from_new_run();
  std::vector<std::string> arguments =
      restart_arguments(inputs.argc, inputs.argv, driver.stdin_makefile);
  go_back_to_starting_directory();
  ++messages.restart_count;
  show_reexecuting(arguments);
  std::vector<std::string> environment =
      restart_environment(inputs.environment, messages.make_level,
                          messages.restart_count, messages.directory_announced);
  std::vector<char *> argv = as_vector(arguments);
  std::vector<char *> envp = as_vector(environment);
  fflush(stdout);
  fflush(stderr);
  process_run_self_and_exit(argv.data(), envp.data());
}
