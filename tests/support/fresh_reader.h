// Puts the reader and the file database back to their start-up state, so
// that each test or fuzz input reads into a clean program.  Shared by the
// reader's unit-test fixture and the reader's fuzz target.
#pragma once

#include "graph/file.h"
#include "graph/rule_store.h"
#include "read/conditionals.h"
#include "read/read_makefile.h"
#include "read/read_makefiles.h"
#include "read/reader_state.h"
#include "vars/variable.h"

inline void start_fresh_reader() {
  static conditional_stack startup;
  startup = conditional_stack{};
  reader = reader_state{};
  reader.conditionals = &startup;
  reader_setup();
  file_database_setup();
  clear_pattern_rules();
  makefiles_read = nullptr;
  vars.current_recipe_prefix = '\t';
  define_variable(".DEFAULT_GOAL", "", origin_makefile, false);
  define_variable("MAKEFILE_LIST", "", origin_makefile, false);
}
