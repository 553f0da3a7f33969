// The process layer: starting child processes, the table of running
// children, waiting for them, reading how they ended, and running a command
// to capture its output.  process_posix.cc and process_windows.cc carry it
// out with each host's services; the rest of the program starts programs
// only through here and never sees a pid or a process handle.
//
// Life of a record: process_easy creates, starts and registers it;
// process_wait_next removes it from the table once the child has ended
// (its status read); the caller reads the status and calls process_release.
#pragma once
#include <cstdint>
#include <string>

// The most children tracked at once: 64 on Windows, the limit of its wait
// for many handles (job control defers further jobs); no limit (UINT_MAX)
// on POSIX hosts, where children are waited for with waitpid.
unsigned process_table_limit();

// The exit status of a child whose program could not be started (POSIX
// hosts; the message "<program>: NAME: <system text>" has been written to
// the child's standard error by then).
constexpr int process_exit_not_started = 127;

// What went wrong with a record (process_error_kind); the system error
// number is process_last_error.
enum process_error_kind_code : int {
  process_error_none = 0,
  process_error_wait = 101,  // waiting for it or reading its status failed
  process_error_unreadable = 102,  // the program file could not be read
  process_error_no_memory = 103,   // building its command line or environment
  process_error_create = 104,      // the system refused to start it
};

// One child.  Host-specific; only the functions below look inside.
struct process;

// How a child ended.
struct process_status {
  int exit_code = 0;         // exit status (Windows: the start error for a
                             // failed start); 0 when a signal ended it
  int signal = 0;            // 0, or the signal that ended it (Windows: 2
                             // for a console interrupt, or the number given
                             // to process_terminate)
  bool core_dumped = false;  // POSIX: the system wrote a core file
};

// ---- Starting and the table -----------------------------------------------

// Once at start-up: the host's preparations (POSIX: children are reaped by
// this program, so SIGCHLD is put back to its default action).
void process_layer_setup();

// Starts argv[0] with `argv` and `environment` ("name=value" entries,
// null-terminated; null: this program's environment).  The program is
// looked up on the PATH of `environment` (of this program when null).  The
// child's standard input is this program's; its standard output and error
// are the descriptors `output_fd` and `error_fd`, or this program's own
// when -1.  A `recursive` child (a sub-make: its recipe line is marked
// recursive) also inherits the descriptors of recursive_fds.h; no other
// child does.  The record is registered in the table and returned.
//
// A start that fails still gives a registered record: it is "finished"
// and comes back from the next process_wait_next without waiting.  On POSIX
// the failure has then been written to the child's standard error as
// "<program name>: NAME: <system text>" and its exit code is 127, with
// process_last_error 0.  On Windows its exit code is the system error and
// process_last_error is not 0 (only a refused CreateProcess has printed its
// line yet); job control then prints "make (e=%d): %s\n" with the exit
// code and process_error_text of it when it collects the record.
//
// Null when nothing was started: the table already holds
// process_table_limit() children (under the jobs debug bit "process_easy: All
// process slots used up" is printed), or, on Windows, the standard handles
// could not be duplicated for the child (reported on standard error).
process *process_easy(char **argv, char **environment, int output_fd,
                      int error_fd, bool recursive);

// Number of children in the table (running, or ended and not yet
// collected by process_wait_next).
unsigned process_table_count();

// Outcome of one process_wait_next call.
enum process_wait_outcome {
  wait_child_ended,  // a record is returned
  wait_nothing,      // the table is empty, or nothing ended (not blocking)
  wait_interrupted,  // a blocking wait woke for an interrupt
                     // (support/interrupt.h) before any child ended
  wait_failed,       // the system's wait failed: errno (POSIX) or the
                     // system error (Windows) says why; report it with
                     // fatal_with_errno(process_wait_call_name())
};

// Waits for a child of the table to end, for ever when `block`, else not
// at all; a blocking wait also ends when an interrupt waits to be acted on
// (not once its clean-up has begun).  A failed start pending in the table is
// returned first, without waiting.  The returned record has been removed from
// the table and its status read; the caller reads it and calls process_release.
// Null unless the outcome is wait_child_ended.  Children this layer did not
// start are reaped and ignored.
process *process_wait_next(bool block, process_wait_outcome *outcome);
// The name of the system call a failed wait reports: "waitpid" on POSIX,
// "WaitForMultipleObjects" on Windows.
const char *process_wait_call_name();

// For the job-token logic: waits until either a job token can be taken
// from `token` (POSIX: the read end of the token pipe; Windows: the token
// semaphore's handle) or a child of the table ends.  1: a token was taken
// (one byte read, or the semaphore decremented); 0: a child ended (collect
// it with process_wait_next); -1: the wait failed (errno / system error).
int process_wait_token_or_child(intptr_t token);

// ---- One record -----------------------------------------------------------

// The status of an ended child.  For a null record: exit code 1, no signal.
process_status process_get_status(const process *p);
int process_exit_status(const process *p);
int process_signal_number(const process *p);
bool process_core_dumped(const process *p);
// The system error of the last failed operation on the record (0: none);
// 6 (the Windows number for an invalid handle) for a null record.
int process_last_error(const process *p);
// One of process_error_kind_code.
int process_error_kind(const process *p);
// The process id, as debug lines print it.
long process_id(const process *p);
// Frees the record (after process_wait_next returned it).
void process_release(process *p);

// ---- Stopping children ----------------------------------------------------

// Ends one child: POSIX sends `signal_number`; Windows terminates it with
// that number as exit code and reports it as its signal.  True when the
// system accepted.
bool process_terminate(process *p, int signal_number);
// process_terminate for every child in the table (on an interrupt).
void process_terminate_all(int signal_number);
// Passes an interrupt on to every running child, the one of a capture
// ($(shell)) included; POSIX: to each child's process group, so the
// commands a shell started stop too.  Safe inside a signal handler, where
// it is called once the interrupt is recorded: a blocking wait under way
// (process_wait_next, process_wait_token_or_child) then ends at once; on
// POSIX a process_wait_next asleep is jumped back to, so the call does not
// return to the handler.
void process_forward_signal(int signal_number);

// ---- Descriptors and errors -----------------------------------------------

// `fd` will not be inherited by children (pipes and temporary files the
// program keeps for itself).
void process_no_inherit(int fd);
// The system's text for an error number, without a line end; a shared
// buffer, valid until the next call.
const char *process_error_text(int error_number);

// ---- Capturing output ($(shell) and "!=") ---------------------------------

// Runs `argv` (as process_easy does, with this program's environment,
// standard input and standard error; its standard output goes into a pipe),
// reads everything it writes to standard output into `output`, and waits
// for exactly this child (other children stay in the table untouched).
// False when nothing ran: the pipe could not be set up, or, on Windows,
// the program could not be started (a start the system refused has printed
// its "process_begin: CreateProcess(...) failed." line); `failure` then
// holds the system's text for why.  On POSIX a program that cannot be
// started gives true with exit code 127 (its message written to standard
// error), as a child would report it.
bool process_capture(char **argv, std::string *output, process_status *status,
                     std::string *failure);

// ---- Restart --------------------------------------------------------------

// Once at start-up, before any change of directory: remembers where this
// program's own executable is (`first_argument` made absolute, searched on
// PATH when it names no directory), so that a restart runs the same
// program even after the working directory or PATH changed.
void process_remember_own_program(const char *first_argument);

// Replaces the program by `argv` with `environment`.  The new run inherits
// the descriptors of recursive_fds.h, as a sub-make would: whoever must not
// pass one on removes it from the registry first.  POSIX executes argv[0]
// (found on PATH) in this process; Windows starts it, waits and exits with
// its status.  When it cannot be run the failure is reported on standard
// error and the program exits (POSIX: 127 after "<program name>: NAME:
// <system text>"; Windows: 1 after the launch lines).
[[noreturn]] void process_run_and_exit(char **argv, char **environment);
// The restart after remaking makefiles: process_run_and_exit, but running
// this program's own executable whatever argv[0] says (POSIX:
// /proc/self/exe, else the one remembered at start-up), so that neither a
// change of directory or PATH nor a rebuilt executable changes which
// program runs.
[[noreturn]] void process_run_self_and_exit(char **argv, char **environment);
