/*
 * Prints the data base under -p: the version, then each section in a fixed order between two
 * local-time stamps, with standard output flushed at the end.
 */
#include "driver/dump_data_base.h"

#include <cstdio>
#include <ctime>

#include "driver/driver_state.h"
#include "graph/dir_cache.h"
#include "graph/file.h"
#include "graph/rule_store.h"
#include "graph/vpath.h"
#include "support/strcache.h"
#include "vars/variable.h"

namespace {

// ctime's form, newline included.
const char *local_time_text() {
  time_t now = time(nullptr);
  const char *text = ctime(&now);
  // ctime can return null, so a fixed text with its own newline stands in.
  return text ? text : "(unknown time)\n";
}

}  // namespace

void dump_data_base() {
  show_version();
  printf("\n# Make data base, printed on %s", local_time_text());
  print_variables();
  print_directories_section();
  print_rules_section();
  print_files_section();
  print_vpath_section();
  strcache_report("#");
  printf("\n# Finished Make data base on %s\n", local_time_text());
  fflush(stdout);
}
