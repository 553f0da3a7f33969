// The orderly end of the program: every exit that is not a crash passes
// through finish_and_exit.
#include <cstdio>
#include <cstdlib>

#include "driver/driver_state.h"
#include "driver/dump_data_base.h"
#include "driver/stdin_makefile.h"
#include "exec/job.h"
#include "exec/job_tokens.h"
#include "exec/timings.h"
#include "graph/file.h"
#include "output/output.h"
#include "support/host/host.h"
#include "support/settings.h"

driver_state driver;

void finish_and_exit(int status) {
  if (!driver.exiting) {
    driver.exiting = true;
    if (settings.version) show_version();
    wait_for_running_jobs();
    timings_close();
    // The copy of standard input is kept for the whole run, since a
    // restart reads it again; whatever way the run ends, it goes now.
    remove_stdin_makefile(true);
    remove_intermediate_files(0);
    if (settings.print_data_base) dump_data_base();
    if (driver.verify_at_exit) verify_files();
    job_tokens_finish(status);
    output_close();
    if (driver.directory_at_start_known)
      host_change_directory(driver.directory_at_start.c_str());
  }
  fflush(stdout);
  exit(status);
}
