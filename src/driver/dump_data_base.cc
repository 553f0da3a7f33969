#include "driver/dump_data_base.h"

#include <cstdio>
#include <ctime>

#include "driver/driver_state.h"
#include "graph/file.h"
#include "support/strcache.h"
#include "vars/variable.h"

namespace {

// ctime's form, newline included.
const char *local_time_text() {
  time_t now = time(nullptr);
  const char *text = ctime(&now);
  return text ? text : "(unknown time)\n";
}

}  // namespace

void dump_data_base() {
  show_version();
  printf("\n# Make data base, printed on %s", local_time_text());
  print_variables();
  // The directory, implicit-rule and search-path sections join here as
  // their subsystems arrive.
  print_files_section();
  strcache_report("#");
  printf("\n# Finished Make data base on %s\n", local_time_text());
  fflush(stdout);
}
