// Start-up of recipe execution: the shell state and the services the
// variables subsystem calls back into.
#include "exec/command_line.h"
#include "exec/process.h"
#include "vars/hooks.h"

namespace {

// A makefile or the command line assigned SHELL: the path the shell search
// settled on, or null when the name is no usable shell.
const char *accept_shell(const char *name) {
  if (!find_and_set_shell(name)) return nullptr;
  shell_settings.shell_not_found = false;
  return shell_settings.default_shell;
}

}  // namespace

void exec_setup() {
  reset_shell_state(host_shell_conventions());
  process_layer_setup();
  vars_hooks.run_shell_capture = run_shell_capture;
  vars_hooks.accept_shell = accept_shell;
}
