// The interrupt path shared by every host: once SIGINT or SIGTERM arrives
// while the program runs, the running recipes are stopped, their
// half-made targets deleted, temporary files removed, and the program
// ends with status 130.
//
// Job control changes its list of children in a few short stretches (a
// process started but not yet listed, a finished one being taken off);
// an interrupt arriving inside one is held and acted on at its end, so
// the path always sees a consistent list.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "driver/stdin_makefile.h"
#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/process.h"
#include "graph/file.h"

namespace {

struct interrupt_hold_state {
  volatile sig_atomic_t depth = 0;    // nesting of hold_interrupts
  volatile sig_atomic_t pending = 0;  // a signal that arrived meanwhile
};

interrupt_hold_state hold;

[[noreturn]] void run_interrupt_path(int signal_number) {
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
  while (jobs.jobs_running > 0 && process_table_count() > 0)
    collect_children(true, false);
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

}  // namespace

void interrupt_handler(int signal_number) {
  host_interrupt_begin();
  if (hold.depth > 0) {
    hold.pending = signal_number;
    host_interrupt_end();
    return;
  }
  run_interrupt_path(signal_number);
}

void hold_interrupts() { hold.depth = hold.depth + 1; }

void release_interrupts() {
  hold.depth = hold.depth - 1;
  if (hold.depth == 0 && hold.pending) run_interrupt_path(hold.pending);
}

void drop_interrupt_holds() {
  hold.depth = 0;
  if (hold.pending) run_interrupt_path(hold.pending);
}
