// The capture behind $(shell command) and "!=" assignments, installed as
// vars_hooks.run_shell_capture by exec_setup.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exec/command_line.h"
#include "exec/process.h"
#include "output/messages.h"
#include "output/output.h"
#include "support/file_system_changes.h"
#include "support/settings.h"
#include "vars/expand.h"
#include "vars/shell_output.h"
#include "vars/variable.h"

namespace {

// The argument vector for `command`.  SHELL and .SHELLFLAGS are expanded at
// the start of the expansion buffer, where the text this capture is part
// of lies, so they get a buffer of their own.  -n is off meanwhile: the
// output is part of the makefile and is needed even then.
char **capture_argv(const char *command, char **batch_file) {
  const int saved_just_print = settings.just_print;
  settings.just_print = 0;
  std::string line = command;
  char *saved;
  size_t saved_size;
  buffer_install_fresh(&saved, &saved_size);
  char **argv =
      build_command_argv(line.data(), nullptr, nullptr, 0, batch_file);
  buffer_restore(saved, saved_size);
  settings.just_print = saved_just_print;
  return argv;
}

void remove_batch_file(char *batch_file) {
  if (!batch_file) return;
  if (settings.debug_level & debug_verbose)
    message(false, "Cleaning up temporary batch file %s", batch_file);
  remove(batch_file);
  free(batch_file);
}

// "file:line: " of the makefile line being read, or nothing.
std::string error_prefix() {
  if (!expansion.current_location || !expansion.current_location->file_name)
    return "";
  char line[32];
  snprintf(line, sizeof line,
           ":%lu: ", expansion.current_location->line_number);
  return expansion.current_location->file_name + std::string(line);
}

}  // namespace

// Only this command's own child is waited for, so a capture made while
// jobs run neither reaps nor loses any of them.  The child gets this
// program's environment with the makefile's PATH, on every host alike.
char *run_shell_capture(char *o, const char *command, bool trim) {
  char *batch_file = nullptr;
  char **argv = capture_argv(command, &batch_file);
  if (!argv) {
    remove_batch_file(batch_file);
    return o;
  }
  output_prepare();
  sync_process_path();
  // What was printed so far comes before anything the command prints.
  fflush(stdout);
  fflush(stderr);
  std::string output, failure;
  process_status status;
  const bool ran = process_capture(argv, &output, &status, &failure);
  // The command may have created or removed files the cache has listed.
  note_file_system_change();
  free_command_argv(argv);
  remove_batch_file(batch_file);
  if (!ran) {
    error(nullptr, "%spipe: %s", error_prefix().c_str(), failure.c_str());
    return o;
  }
  // The command could not be run at all: what it wrote is a diagnostic.
  if (status.signal == 0 && status.exit_code == process_exit_not_started) {
    emit_text(true, output.c_str());
    return o;
  }
  size_t length = newlines_to_blanks(output.data(), output.size(), trim);
  return buffer_append(o, output.data(), length);
}
