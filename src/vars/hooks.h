// Services that the variables subsystem needs from later subsystems (the
// reader, the file database, the shell search, command execution, search
// paths).  Each
// owner installs its function at start-up; a null hook means the service is
// not linked into this program, and the behaviour that needs it is noted at
// each hook.
#pragma once
#include <cstddef>

#include "output/location.h"

struct file;
struct scope_node;

struct variable_hooks {
  // The scope chain of a file (its `variables` field).  Required (with
  // file_name) whenever expand_for_file, expand_to_new,
  // expand_variable_value, child_environment or the -p listing of a file's
  // variables is given a file.
  scope_node *(*file_variables)(file *f);
  // The file's name, for the -p listing of its variables.
  const char *(*file_name)(file *f);
  // The location of the file's recipe, or null when it has none.
  const makefile_location *(*file_recipe_location)(file *f);
  // Runs `command` through the shell and writes its output (newlines
  // folded) at `o`; returns the new end.  $(shell) and "!=" assignments
  // need it; without it they stop with "unimplemented on this platform:
  // function 'shell'".
  char *(*run_shell_capture)(char *o, const char *command, bool trim);
  // Reads `text` (modified in place) as makefile lines at the current
  // location; the reader installs it (reader_setup).  Without it $(eval)
  // stops with "unimplemented on this platform: function 'eval'".
  void (*eval_text)(char *text);
  // Asked when a makefile or the command line assigns SHELL: the accepted
  // shell path, or null when `name` names no usable shell.  Without it the
  // value is stored as written.
  const char *(*accept_shell)(const char *name);
  // Rewrites a path list with `delimiter` between its elements; used for
  // PATH in children's environments on hosts whose separator is ';'.
  void (*normalize_path_list)(char *text, char delimiter);
};

extern variable_hooks vars_hooks;
