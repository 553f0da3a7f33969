// Collecting finished processes: the next command of a recipe starts, a
// failure is reported (and without -k ends the program), a finished recipe
// is handed back to the update engine, and the child is released.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/job_tokens.h"
#include "exec/process.h"
#include "exec/timings.h"
#include "graph/file.h"
#include "output/debug_print.h"
#include "output/messages.h"
#include "output/output.h"
#include "support/file_system_changes.h"
#include "support/interrupt.h"
#include "support/settings.h"
#include "vars/variable.h"

namespace {

bool delete_on_error() {
  if (jobs.delete_on_error < 0) {
    file *f = file_lookup(".DELETE_ON_ERROR");
    jobs.delete_on_error = f && f->is_target ? 1 : 0;
  }
  return jobs.delete_on_error == 1;
}

child *find_child(const process *p) {
  for (child *c = jobs.child_chain; c; c = c->next)
    if (c->process == p) return c;
  return nullptr;
}

void unlink_child(child *c) {
  for (child **at = &jobs.child_chain; *at; at = &(*at)->next) {
    if (*at != c) continue;
    *at = c->next;
    --jobs.jobs_running;
    note_file_system_change();  // what it made may be in a listed directory
    return;
  }
}

void clean_up_batch_file(child *c) {
  if (!c->batch_file) return;
  debug_print(debug_jobs, 0, "Cleaning up temp batch file %s\n", c->batch_file);
  if (remove(c->batch_file) != 0)
    debug_print(debug_jobs, 0, "Cleaning up temp batch file %s failed (%d)\n",
                c->batch_file, errno);
  free(c->batch_file);
  c->batch_file = nullptr;
}

// One wait; null when nothing ended (or nothing runs).
process *wait_for_process(bool block) {
  process_wait_outcome outcome;
  process *p = process_wait_next(block, &outcome);
  if (outcome == wait_failed) {
    // An interrupt may have come just after the system's wait collected
    // a child: the table still lists it, but there is nothing to wait for.
    if (interrupt_in_progress) return nullptr;
    fatal_with_errno(process_wait_call_name());
  }
  if (!p) return nullptr;
  if (process_last_error(p) != 0) {
    int code = process_exit_status(p);
    fprintf(stderr, "make (e=%d): %s\n", code, process_error_text(code));
  }
  return p;
}

// The child's command ended well (or its failure is ignored): true when
// its next command now runs.
bool continue_child(child *c) {
  if (interrupt_in_progress) {
    c->file->update_result = result_failed;
  } else {
    // Under -Oline each line's output is written out before the next runs.
    if (output_sync_mode() == output_sync_line) output_copy_out(&c->output);
    if (start_next_line(c) == line_started) return true;
  }
  if (c->file->update_result != result_success) remove_child_targets(c);
  return false;
}

// The recipe of the child is over: the engine hears of it, the child goes.
void retire_child(child *c) {
  timings_job_ended(c);
  if (!interrupt_in_progress) job_hooks.target_finished(c->file);
  debug_print(debug_jobs, 0, "Removing child %p PID %ld%s from chain.\n",
              static_cast<void *>(c), c->pid, c->remote ? " (remote)" : "");
  unlink_child(c);
  release_child(c);
}

// What became of a child whose process ended.
enum reaped_outcome {
  reaped_next_command,  // its next command runs
  reaped_done,          // its recipe is over
  reaped_fatal,         // its recipe failed: the program stops without -k
};

// The process of `c` ended with `status`: report, go on or retire it.
reaped_outcome handle_ended_child(child *c, const process_status &status) {
  bool failed = status.signal != 0 || status.exit_code != 0;
  c->timing_exit_code = status.exit_code;
  c->timing_signal = status.signal;
  clean_up_batch_file(c);
  if (failed && (c->ignore_errors || settings.ignore_all_errors)) {
    report_child_failure(c, status.exit_code, status.signal, status.core_dumped,
                         true);
    failed = false;
  }
  if (!failed) {
    if (continue_child(c)) return reaped_next_command;
    retire_child(c);
    return reaped_done;
  }
  // On an interrupt the half-made targets go first, as they do for the
  // children that are still running.
  if (interrupt_in_progress) remove_child_targets(c);
  if (!c->dont_care)
    report_child_failure(c, status.exit_code, status.signal, status.core_dumped,
                         false);
  c->file->update_result = result_failed;
  if (status.signal != 0 || delete_on_error()) remove_child_targets(c);
  bool counts = !c->dont_care;
  retire_child(c);
  return counts ? reaped_fatal : reaped_done;
}

}  // namespace

void collect_children(bool block, bool error_flag) {
  act_on_pending_interrupt();
  while (jobs.jobs_running > 0) {
    if (block && error_flag) {
      fflush(stdout);
      if (!jobs.waiting_notice_printed) {
        error(nullptr, "*** Waiting for unfinished jobs....");
        jobs.waiting_notice_printed = true;
      }
    }
    if (settings.debug_level & debug_jobs)
      for (child *c = jobs.child_chain; c; c = c->next)
        debug_print(debug_jobs, 0, "Live child %p (%s) PID %ld %s\n",
                    static_cast<void *>(c), c->file->name,
                    process_id(c->process), c->remote ? " (remote)" : "");
    remember_main_thread();

    process *p = wait_for_process(block);
    if (!p) {
      // A blocking wait ends early only for an interrupt.
      act_on_pending_interrupt();
      return;
    }
    process_status status = process_get_status(p);
    child *c = find_child(p);
    if (c) {
      c->process = nullptr;
      debug_print(debug_jobs, 0, "Reaping %s child %p PID %ld %s\n",
                  status.signal || status.exit_code ? "losing" : "winning",
                  static_cast<void *>(c), process_id(p),
                  c->remote ? " (remote)" : "");
    }
    process_release(p);
    reaped_outcome outcome = c ? handle_ended_child(c, status) : reaped_done;
    act_on_pending_interrupt();
    if (!c || outcome == reaped_next_command) continue;  // wait again as asked
    if (outcome == reaped_fatal && !error_flag && !settings.keep_going &&
        !interrupt_in_progress)
      exit_program(2);
    block = false;
  }
}

void release_child(child *c) {
  // What the job held is written out even when it failed or the program
  // is being interrupted.
  if (current_output == &c->output) current_output = nullptr;
  output_finish(&c->output);
  if (jobs.tokens_held == 0)
    fatal(nullptr, "INTERNAL: Freeing child %p (%s) but no tokens left!",
          static_cast<void *>(c), c->file->name);
  if (job_tokens_active() && jobs.tokens_held > 1) {
    if (!job_tokens_release()) {
      int reason = errno;
      fatal(nullptr, "release jobserver semaphore: (Error %ld: %s)",
            static_cast<long>(reason), process_error_text(reason));
    }
    debug_print(debug_jobs, 0, "Released token for child %p (%s).\n",
                static_cast<void *>(c), c->file->name);
  }
  --jobs.tokens_held;
  // The interrupt path still walks its list of the children it stopped.
  if (interrupt_in_progress) return;
  // The array of lines shares the record's allocation.
  for (unsigned i = 0; i < c->line_count; ++i) free(c->expanded_lines[i]);
  if (c->environment) free_child_environment(c->environment);
  free(c);
}

void wait_for_running_jobs() {
  while (jobs.jobs_running > 0) collect_children(true, true);
}
