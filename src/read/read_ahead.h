// Reading the files of a long include list ahead, on a thread of its own,
// while the main thread evaluates the file before: a makefile that pulls in
// thousands of small generated files would otherwise wait on the system
// for each of them in turn.
//
// The thread runs only while the include line that started it is being
// read.  What it read is taken only when nothing this program did since
// could have changed the file, and only when it read a regular file whole;
// anything else is read again the usual way, so every message and status
// stays what it was.
#pragma once
#include <cstddef>

#include "read/line_source.h"
#include "support/host/file_time.h"

// Starts reading the files `names` (interned, as the include line asked for
// them) ahead when the list is long enough, makefiles are being read and no
// other list is being read ahead.  Returns whether it started; the caller
// then calls stop_reading_ahead once the list is done.
bool start_reading_ahead(const char *const *names, size_t count);

// Takes the text read ahead for `name` when it is the next name of the list
// and could be used: *text gets the buffer (the caller's from now on) and
// *status the status of the open file.  False when the caller must read the
// file itself.
bool take_read_ahead(const char *name, text_room *text,
                     open_file_status *status);

// Stops the thread and waits for it; what it read and no one took is
// dropped.  Called before anything this program does not control runs (a
// child process, a loaded object) and before the program exits; does
// nothing when no list is being read ahead.
void stop_reading_ahead();
