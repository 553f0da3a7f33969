// The route of every piece of output to the terminal.  Output
// synchronisation (-O) will buffer a job's output here; until a job is in
// hand everything goes straight to the real streams.
#pragma once
#include <cstddef>

struct output;  // a job's buffered output under -O

extern output *current_output;

// Runs before every diagnostic and echoed line: announces the directory
// under -w when it is due.
void output_prepare();
// Writes `length` bytes to the standard-output or standard-error side of
// `out` (the real stream when `out` is null).
void output_text(output *out, bool to_error_stream, const char *text,
                 size_t length);
// Set-up at start: line-buffers standard output and registers the exit check.
void output_setup();
// Final release at exit: prints the "Leaving" line when one is due.
void output_close();

// Records the reason of the first failed write to standard output (errno
// now), for the write-error report at exit.  Call after a failed write or
// flush of stdout.
void note_stdout_write_failure();
// The recorded reason, or 0.
int stdout_write_errno();
// Standard output is being closed: nothing may be announced on it any more.
void output_mark_stdout_closed();
