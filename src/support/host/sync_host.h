// Host services behind output synchronisation (-O): anonymous temporary
// files that hold a job's output, and the lock that a whole tree of
// invocations shares so that only one of them writes a block at a time.
// sync_host_posix.cc and sync_host_windows.cc carry them out.
#pragma once
#include <cstdint>
#include <cstdio>

// A new temporary file opened for reading and writing, not inherited by
// children (they get it only as their standard output or error), and gone
// from the file system once the last descriptor on it closes (POSIX:
// unlinked at once; Windows: delete-on-close), so that no exit path can
// leave it behind.  -1 with errno set when none can be made.
int host_hold_file_create();
// Empties a hold file and moves back to its start; false with errno set.
bool host_hold_file_truncate(int fd);

// True when descriptors `a` and `b` lead to the same file (so standard
// output and error written to one terminal or file keep their relative
// order when held in one file).
bool host_same_output_file(int a, int b);

// The stream's bytes are written untranslated while a held block is
// copied out; returns what to give back to host_restore_stream_mode.
int host_binary_stream_mode(FILE *stream);
void host_restore_stream_mode(FILE *stream, int mode);

// The lock shared by the tree of invocations.  A handle is an inheritable
// mutex on Windows and the descriptor of an unlinked temporary file on
// POSIX hosts (locked with fcntl); -1 means none.
constexpr intptr_t no_sync_lock = -1;
// Makes a new lock; no_sync_lock on failure, after the host's own line on
// standard error ("CreateMutex: error %lu" on Windows).
intptr_t host_sync_lock_create();
// True when a handle received from a parent can be used (POSIX: an open
// descriptor of an unlinked regular file, not a standard stream).
bool host_sync_lock_usable(intptr_t lock);
// Waits for the lock without limit / gives it back; false with errno set.
bool host_sync_lock_take(intptr_t lock);
bool host_sync_lock_give(intptr_t lock);
// Closes a lock this program made.
void host_sync_lock_close(intptr_t lock);
// The descriptor a recursive child must inherit for the lock to reach it,
// or -1 when the host passes the lock some other way.
int host_sync_lock_descriptor(intptr_t lock);
