// The route of every piece of output to the terminal, and output
// synchronisation (-O): a job's standard output and error can be held in
// temporary files and written out as one block, under a lock that the
// whole tree of invocations shares, so that blocks never interleave.
#pragma once
#include <cstddef>
#include <cstdint>

// One job's held output (or the program's own messages while the makefiles
// are read).
struct output {
  int out_fd;         // temporary file receiving standard output, or -1
  int err_fd;         // for standard error; equal to out_fd when the real
                      // standard output and error are the same file
  bool buffered;      // this record currently holds what is written to it
  bool cannot_hold;   // holding failed once (a full disk): written directly
  output *next_live;  // in the list of records that hold files
};

// The record written through by messages, or null for the real streams.
extern output *current_output;

// ---- Routing (every message and echoed line) ---------------------------

// Runs before every diagnostic and echoed line: gives a record that holds
// its temporary files, and announces the directory under -w when it is due
// (modes none and recurse; the other modes wrap each block instead).
void output_prepare();
// Writes `length` bytes to the standard-output or standard-error side of
// `out` (the real stream when `out` is null or does not hold).
void output_text(output *out, bool to_error_stream, const char *text,
                 size_t length);

// ---- Records -----------------------------------------------------------

// A fresh record: no files, holding when output synchronisation is on.
void output_init(output *out);
// Writes out what the record holds, as one block, and empties its files.
void output_copy_out(output *out);
// output_copy_out, then closes the files and makes the record fresh.
void output_finish(output *out);
// The mode in force (output_sync_modes): the -O type, or none once the
// lock could not be made.
int output_sync_mode();

// ---- Start-up and exit -------------------------------------------------

// Once at start: line-buffers standard output and registers the exit
// checks (held output written, failed writes to standard output reported).
void output_setup();
// After each decoding of the switches: remembers the lock the parent
// passed (the first --sync-mutex value, or null), and holds the program's
// own messages exactly under modes line and target (a record that stops
// holding first writes out what it held).
void output_sync_configure(const char *inherited_lock_name);
// Just before the makefiles are brought up to date: the messages held
// while reading are written out and no longer held.
void output_release_startup_messages();
// Makes (or takes over from the parent) the lock shared by the tree of
// invocations, and learns whether standard output and error are one file.
// Does nothing when the mode is none or it was done before.  When the
// lock cannot be made, synchronisation is off for the run ("output-sync
// suppressed: ...").
void output_sync_setup();
// The --sync-mutex value that passes the lock to sub-makes ("0x%x"), or
// null when there is no lock.
const char *output_sync_lock_name();
// The descriptor recursive children must inherit for the lock, or -1.
int output_sync_lock_descriptor();
// Every record that still holds output writes it out (every exit path
// runs it), then the "Leaving" line when one is due.
void output_close();

// Takes the tree's lock around a write of one's own to the real streams or
// a file the tree shares (false, and nothing to give back, when there is
// no lock); a failure is reported perror-style and the write goes on.
bool output_lock_take();
void output_lock_give(bool taken);
// Back to the start state (tests): held output written out, the lock this
// program made closed.
void output_sync_reset();

// Reads a --sync-mutex value: a hexadecimal number ("0x" optional); -1
// when anything follows the number or there is none.
intptr_t parse_sync_lock_name(const char *text);

// Records the reason of the first failed write to standard output (errno
// now), for the write-error report at exit.  Call after a failed write or
// flush of stdout.
void note_stdout_write_failure();
// The recorded reason, or 0.
int stdout_write_errno();
// Standard output is being closed: nothing may be announced on it any more.
void output_mark_stdout_closed();
