// Creating a job: the child record, the recipe's lines expanded for the
// target, a job slot (or a token from the shared pool), and the start of
// its first line, or a place on the deferred stack when the load or the
// process table says wait.
#include <cerrno>
#include <cstdlib>
#include <cstring>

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
#include "support/memory.h"
#include "support/settings.h"
#include "vars/expand.h"

job_control_state jobs;
job_control_hooks job_hooks;
volatile sig_atomic_t interrupt_in_progress = 0;

namespace {

// One wait for a token or a child.  An interrupt is acted on at the next
// safe point, after a token read here is counted, so the interrupt path
// gives it back.
int wait_for_token(child *c) {
  int got = job_tokens_wait();
  int reason = errno;
  if (got == 1) {
    ++jobs.tokens_held;
    debug_print(debug_jobs, 0, "Obtained token for child %p (%s).\n",
                static_cast<void *>(c), c->file->name);
  }
  if (got < 0)
    fatal(nullptr, "semaphore or child process wait: (Error %ld: %s)",
          static_cast<long>(reason), process_error_text(reason));
  return got;
}

bool take_kept_token(child *c) {
  if (!job_tokens_take_kept()) return false;
  ++jobs.tokens_held;
  debug_print(debug_jobs, 0, "Obtained token for child %p (%s).\n",
              static_cast<void *>(c), c->file->name);
  return true;
}

// Takes a job slot for the child: with N local slots, once fewer than N
// jobs run; with a token pool, this invocation's own implicit slot when it
// is free, else a token; unlimited: at once.  Counted in jobs.tokens_held.
void take_job_slot(child *c) {
  if (settings.job_slots > 0) {
    while (jobs.jobs_running >= settings.job_slots)
      collect_children(true, false);
  } else if (job_tokens_active()) {
    while (true) {
      debug_print(debug_jobs, 0, "Need a job token; we %shave children\n",
                  jobs.jobs_running ? "" : "don't ");
      if (jobs.tokens_held == 0) break;
      collect_children(false, false);
      start_deferred_jobs();
      if (jobs.tokens_held == 0) break;
      if (jobs.jobs_running == 0)
        fatal(nullptr, "INTERNAL: no children as we go to sleep on read");
      if (job_tokens_kept()) {
        if (take_kept_token(c)) return;
        collect_children(true, false);  // a token comes back with a child
      } else if (wait_for_token(c) == 1) {
        return;
      }
    }
  }
  ++jobs.tokens_held;
}

// The --trace line: why the target is remade.
void trace_reason(file *f) {
  char *changed = expand_to_new("$?", f);
  const commands *recipe = f->recipe;
  char where[64 + 4096];
  if (recipe->location.file_name)
    snprintf(where, sizeof where, "%s:%lu", recipe->location.file_name,
             recipe->location.line_number);
  else
    snprintf(where, sizeof where, "<builtin>");
  if (*changed)
    message(false, "%s: update target '%s' due to: %s", where, f->name,
            changed);
  else
    message(false, "%s: target '%s' does not exist", where, f->name);
  free(changed);
}

// The record and the array of its expanded lines are one allocation.
child *new_child(file *f) {
  const commands *recipe = f->recipe;
  auto *c = static_cast<child *>(
      xcalloc(sizeof(child) + (recipe->line_count + 1) * sizeof(char *)));
  output_init(&c->output);
  c->file = f;
  c->dont_care = f->dontcare;
  c->line_count = recipe->line_count;
  c->expanded_lines = reinterpret_cast<char **>(c + 1);
  for (unsigned i = 0; i < c->line_count; ++i)
    c->expanded_lines[i] = expand_to_new(recipe->lines[i], f);
  return c;
}

}  // namespace

void start_file_job(file *f) {
  start_deferred_jobs();
  collect_children(false, false);
  split_recipe(f->recipe);
  file_set_command_state(f, state_running);

  child *c = new_child(f);
  current_output = &c->output;
  take_job_slot(c);
  if (settings.trace) trace_reason(f);
  try_start_job(c);

  // One slot, or .NOTPARALLEL: this recipe ends before anything else starts.
  if (settings.job_slots == 1 || files.not_parallel) {
    while (f->command_state == state_running) {
      if (jobs.jobs_running == 0) {
        start_deferred_jobs();
        if (jobs.jobs_running == 0) break;
      }
      collect_children(true, false);
    }
  }
  current_output = nullptr;
}

bool try_start_job(child *c) {
  c->remote = 0;
  bool busy = jobs.jobs_running > 0 && load_is_too_high();
  if (busy || process_table_count() >= process_table_limit()) {
    file_set_command_state(c->file, state_running);
    c->next = jobs.deferred_jobs;
    jobs.deferred_jobs = c;
    return false;
  }
  if (start_next_line(c) == line_started) {
    timings_job_started(c);
    c->next = jobs.child_chain;
    jobs.child_chain = c;
    ++jobs.jobs_running;
    note_file_system_change();
    debug_print(debug_jobs, 0,
                "Putting child %p (%s) PID %ld%s on the chain.\n",
                static_cast<void *>(c), c->file->name, process_id(c->process),
                c->remote ? " (remote)" : "");
  } else {
    job_hooks.target_finished(c->file);
    release_child(c);
  }
  return true;
}

void start_deferred_jobs() {
  while (jobs.deferred_jobs && !interrupt_in_progress) {
    collect_children(false, false);
    child *c = jobs.deferred_jobs;
    if (!c) break;
    jobs.deferred_jobs = c->next;
    c->next = nullptr;
    if (!try_start_job(c)) break;
  }
}

void job_control_setup() {
  jobs = job_control_state{};
  interrupt_in_progress = 0;
  interrupts.reset();
}
