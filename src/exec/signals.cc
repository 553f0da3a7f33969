// The interrupt path shared by every host: once SIGINT or SIGTERM arrives
// while the program runs, the running recipes are stopped, their
// half-made targets deleted, temporary files removed, and the program
// ends with status 130.
//
// While job control waits for a child or changes its list of children (a
// process started but not yet listed, a finished one being taken off), an
// interrupt is passed on to the children at once and acted on when job
// control is done, so the path always sees a consistent list and the
// status of every child that ended.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/stdin_makefile.h"
#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/job_tokens.h"
#include "exec/process.h"
#include "graph/file.h"

namespace {

struct interrupt_hold_state {
  volatile sig_atomic_t depth = 0;    // nesting of hold_interrupts
  volatile sig_atomic_t pending = 0;  // a signal that arrived meanwhile
  volatile sig_atomic_t path_started = 0;
};

interrupt_hold_state hold;

[[noreturn]] void run_interrupt_path(int signal_number) {
  hold.path_started = 1;
  interrupt_in_progress = 1;
  hold.pending = 0;
  std::signal(signal_number, SIG_DFL);
  forward_interrupt_to_children(signal_number);
  // Children are not freed during an interrupt, so the list stays valid
  // after they are collected.
  std::vector<child *> stopped;
  for (child *c = jobs.child_chain; c; c = c->next) stopped.push_back(c);
  size_t count = stopped.size();
  for (size_t i = 0; i < count; ++i) remove_child_targets(stopped[i]);
  // The signal may have come between the system's wait and the process
  // table's update: a round that collects nothing means nothing is left.
  while (jobs.jobs_running > 0 && process_table_count() > 0) {
    unsigned running = jobs.jobs_running, listed = process_table_count();
    collect_children(true, false);
    if (jobs.jobs_running == running && process_table_count() == listed) break;
  }
  // A recipe that outlived the signal for a while (a shell waits for its
  // command first) may have written its target again.
  for (size_t i = 0; i < count; ++i) {
    stopped[i]->targets_removed = 0;
    remove_child_targets(stopped[i]);
  }
  remove_intermediate_files(signal_number);
  remove_stdin_makefile(false);
  // Slots taken from the tree's pool go back even now, or the rest of the
  // build would run with fewer.
  job_tokens_finish(130);
  fflush(stdout);
  fflush(stderr);
  exit(130);
}

}  // namespace

void interrupt_handler(int signal_number) {
  if (hold.path_started) return;
  host_interrupt_begin();
  interrupt_in_progress = 1;
  if (hold.depth > 0) {
    // Job control is waiting for a child or changing its list: the
    // children are told now, and the path runs once job control is done.
    hold.pending = signal_number;
    forward_interrupt_to_children(signal_number);
    host_interrupt_end();
    return;
  }
  run_interrupt_path(signal_number);
}

void hold_interrupts() { hold.depth = hold.depth + 1; }

void release_interrupts() {
  hold.depth = hold.depth - 1;
  if (hold.depth == 0 && hold.pending && !hold.path_started)
    run_interrupt_path(hold.pending);
}

void drop_interrupt_holds() {
  hold.depth = 0;
  if (hold.pending && !hold.path_started) run_interrupt_path(hold.pending);
}
