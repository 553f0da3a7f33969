// The interrupt path shared by every host: once SIGINT or SIGTERM arrives
// while the program runs, the running recipes are stopped, their
// half-made targets deleted, temporary files removed, and the program
// ends with status 130.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "driver/stdin_makefile.h"
#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/process.h"
#include "graph/file.h"

void interrupt_handler(int signal_number) {
  host_interrupt_begin();
  interrupt_in_progress = 1;
  std::signal(signal_number, SIG_DFL);
  forward_interrupt_to_children(signal_number);
  // Children are not freed during an interrupt, so the list stays valid
  // after they are collected.
  child *stopped[process_table_limit];
  unsigned count = 0;
  for (child *c = jobs.child_chain; c && count < process_table_limit; c = c->next)
    stopped[count++] = c;
  for (unsigned i = 0; i < count; ++i) remove_child_targets(stopped[i]);
  while (jobs.jobs_running > 0) collect_children(true, false);
  // A recipe that outlived the signal for a while (a shell waits for its
  // command first) may have written its target again.
  for (unsigned i = 0; i < count; ++i) {
    stopped[i]->targets_removed = 0;
    remove_child_targets(stopped[i]);
  }
  remove_intermediate_files(signal_number);
  remove_stdin_makefile(false);
  fflush(stdout);
  fflush(stderr);
  exit(130);
}
