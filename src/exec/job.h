// Job control: a target whose recipe must run becomes a `child`; its lines
// are expanded for the target, echoed and run one process at a time, up
// to -j children at once, and finished processes are collected, failures
// reported and the update engine told (job_hooks.target_finished) when a
// recipe ends.
//
// Calls from the rest of the program:
//   update engine   run_file_recipe (recipe.h), split_recipe (recipe.h),
//                   start_deferred_jobs, collect_children(true, false)
//   $(shell)        nothing: the capture waits for its own child only
//   start-up        job_control_setup and install_interrupt_handlers (both
//                   early, before the makefiles are read)
//   exit routine    wait_for_running_jobs (first thing in the driver's exit
//                   routine)
#pragma once
#include <csignal>
#include <cstdint>
#include <string>

#include "exec/recipe.h"
#include "output/output.h"

struct file;
struct process;

// One job: the recipe of one target in progress.
struct child {
  child *next;              // in jobs.child_chain or jobs.deferred_jobs
  struct file *file;        // the target whose recipe this is
  char **environment;       // built when the first line really runs
  char *batch_file;         // temporary batch file of the running line
  char **expanded_lines;    // the recipe lines expanded for the target
  unsigned line_count;      // entries of expanded_lines
  char *current_line;       // the rest of the line being run, or null
  unsigned line_index;      // next entry of expanded_lines to take
  struct output output;     // the job's held output under -O
  struct process *process;  // the running process
  long pid;                 // id of the last process started, for debug lines
  unsigned line_flags;      // flags of the current line (recipe_line_flags)
  int64_t timing_start;     // --timings: when its first process started
                            // (microseconds), 0 when none did
  unsigned timing_lane;     // --timings: its row among this make's jobs
  int timing_exit_code;     // exit code and signal of its last process
  int timing_signal;
  unsigned remote : 1;           // never set: no remote execution
  unsigned ignore_errors : 1;    // the current line's failure is ignored
  unsigned targets_removed : 1;  // remove_child_targets has run
  unsigned dont_care : 1;        // failures are silent and not fatal
};

// Process-wide state of job control.
struct job_control_state {
  child *child_chain = nullptr;    // running children, newest first
  unsigned jobs_running = 0;       // entries of child_chain
  child *deferred_jobs = nullptr;  // waiting for the load or the table
  unsigned tokens_held = 0;        // job slots in use, the implicit one too
  unsigned recent_job_starts = 0;  // processes started this second
  int64_t recent_second = 0;       // the second recent_job_starts counts
  double carried_weight = 0;       // starts of the previous second, weighed
  bool waiting_notice_printed = false;
  int delete_on_error = -1;  // -1 not looked up, else 0 / 1
  int last_load_error = -1;  // errno of the last failed load query
  // Recipe lines started and files touched; a goal for which this grew did
  // something.
  unsigned long recipes_started = 0;
};
extern job_control_state jobs;

// Services job control asks of the layers above it, installed by the
// driver at start-up (job_control_setup leaves them alone).
struct job_control_hooks {
  // Told that the update of `f` is over, with f->update_result set: the
  // update engine's finish_target.  Required once a recipe runs.
  void (*target_finished)(file *f);
  // Removes the driver's own temporary files (the copy of a makefile read
  // from standard input); the interrupt path calls it when set.
  void (*remove_driver_files)();
};
extern job_control_hooks job_hooks;

// Set by the interrupt path: children are no longer started, reported to
// the engine or freed.
extern volatile sig_atomic_t interrupt_in_progress;

// ---- For the update engine
// ---------------------------------------------------

// Creates the child for `f`, takes a job slot and starts its first line.
// (run_file_recipe calls it.)
void start_file_job(file *f);
// Starts deferred jobs while the load and the process table allow.
void start_deferred_jobs();
// Waits for (when `block`) and processes finished processes: runs the
// next line of their recipe, reports failures, tells the engine when a
// recipe is over.  `error_flag`: an error is already being handled (the
// "*** Waiting for unfinished jobs...." notice; a failure then does not
// end the program).  Without -k a failure ends the program (status 2)
// unless `error_flag` is set.
void collect_children(bool block, bool error_flag);

// ---- For the driver
// ----------------------------------------------------------

// Once at start-up, before the makefiles are read: fresh job-control state.
void job_control_setup();
// Waits until no child runs (reporting failures; never ends the program).
// The exit routine calls it first, so no recipe outlives the program.
void wait_for_running_jobs();
// Installs interrupt_handler for SIGINT and SIGTERM unless they are being
// ignored (POSIX signals, or the Windows console's control handler), and the
// interrupt path that acts on them.
void install_interrupt_handlers();
// The handler: records the signal and passes it on to the running
// children; nothing else, since it may interrupt any code.  At the next safe
// point (support/interrupt.h) the interrupt path stops the running
// children, deletes their half-made targets (unless precious), removes
// intermediate files and the copy of a makefile read from standard input,
// and exits with status 130.
void interrupt_handler(int signal_number);

// ---- Pieces with their own tests
// -------------------------------------------------

// The failure lines of a finished line, as report_child_failure prints them.
struct failure_lines {
  std::string location_line;  // "%s: recipe for target '%s' failed"
  std::string error_line;     // "*** [%s] Error %d", " (ignored)" forms
};
failure_lines format_child_failure(const char *recipe_file,
                                   unsigned long recipe_line,
                                   const char *target, int exit_code,
                                   int signal_number, bool core_dumped,
                                   bool ignored);
// The description of a signal: the platform's own text on POSIX hosts, the
// fixed table below on Windows.
std::string signal_description(int signal_number);
// The Windows table: "Interrupt" (2), "Illegal Instruction" (4), "Floating
// point exception" (8), "Segmentation fault" (11), "Terminated" (15),
// "Aborted" (22), "unknown signal" for the rest of 0 to 22, "Signal %d"
// outside 1 to 22.
std::string signal_table_description(int signal_number);
// The -l load estimate: `load` plus a quarter for every start in this
// second, with the previous second's starts carried at a quarter each.
// Updates jobs.recent_* for the clock second `now`.
double estimated_load(double load, int64_t now);
// True when a further job must wait for the load or the process table.
bool load_is_too_high();
// The platform's one-minute load average (0.0 on Windows); false when the
// query failed (errno set, 0 meaning "not supported").
bool host_load_average(double *load);
