// The interrupt path shared by every host.  The signal handler only records
// the signal (and passes it on to the children, whose process groups would
// otherwise never see a signal sent to this program alone); this path runs
// at the program's next safe point: the running recipes are stopped, their
// half-made targets deleted, temporary files removed, and the program ends
// with status 130.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/job_tokens.h"
#include "exec/process.h"
#include "graph/file.h"
#include "support/interrupt.h"

namespace {

// Waits for the stopped children; a round that collects nothing means
// nothing is left to wait for.
void reap_stopped_children() {
  while (jobs.jobs_running > 0 && process_table_count() > 0) {
    unsigned running = jobs.jobs_running, listed = process_table_count();
    collect_children(true, false);
    if (jobs.jobs_running == running && process_table_count() == listed) break;
  }
}

[[noreturn]] void run_interrupt_path(int signal_number) {
  interrupt_in_progress = 1;
  // A second signal of the same kind ends the program at once, should a
  // child refuse to stop.
  std::signal(signal_number, SIG_DFL);
  // Children started after the handler ran have not heard of it yet.
  forward_interrupt_to_children(signal_number);
  // Children are not freed during an interrupt, so the list stays valid
  // after they are collected.
  std::vector<child *> stopped;
  for (child *c = jobs.child_chain; c; c = c->next) stopped.push_back(c);
  size_t count = stopped.size();
  for (size_t i = 0; i < count; ++i) remove_child_targets(stopped[i]);
  reap_stopped_children();
  // A recipe that outlived the signal for a while (a shell waits for its
  // command first) may have written its target again.
  for (size_t i = 0; i < count; ++i) {
    stopped[i]->targets_removed = 0;
    remove_child_targets(stopped[i]);
  }
  remove_intermediate_files(signal_number);
  if (job_hooks.remove_driver_files) job_hooks.remove_driver_files();
  // Slots taken from the tree's pool go back even now, or the rest of the
  // build would run with fewer.
  job_tokens_finish(130);
  fflush(stdout);
  fflush(stderr);
  exit(130);
}

}  // namespace

void interrupt_handler(int signal_number) {
  note_interrupt(signal_number);
  forward_interrupt_to_children(signal_number);
}

void install_interrupt_path() { interrupts.act = run_interrupt_path; }
