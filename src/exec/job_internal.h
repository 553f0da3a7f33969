// Pieces that the job-control files share among themselves.
#pragma once
#include <cstdint>

struct child;

// What start_next_line left behind.
enum line_outcome {
  line_started,  // a process runs the child's current command
  recipe_over,   // no process runs: file->update_result says how it ended
};

// Runs the child's current command, or moves on to the next command or
// line until one really starts a process or the recipe is over.
line_outcome start_next_line(child *c);
// Starts the child, or defers it when the load or the process table is too
// high (false).
bool try_start_job(child *c);
// Gives the child's job slot back and frees it (not during an interrupt).
void release_child(child *c);
// Prints the failure lines of a finished command.
void report_child_failure(child *c, int exit_code, int signal_number,
                          bool core_dumped, bool ignored);

// True when `name` is an existing regular file; its modification time in
// seconds and nanoseconds since 1970.
bool regular_file_time(const char *name, int64_t *seconds, long *nanoseconds);

// The host side of the interrupt path: remembers the main thread (Windows
// debug lines show its handle); does nothing on POSIX.
void remember_main_thread();
// Sends the signal on to every running child (POSIX: to the process group
// of each), so that a signal sent to this program alone still stops the
// recipes and everything they started.  Safe inside a signal handler.
void forward_interrupt_to_children(int signal_number);
// Installs the interrupt path as the clean-up of support/interrupt.h.
void install_interrupt_path();
