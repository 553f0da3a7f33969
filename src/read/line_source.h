// One open source of makefile lines: the whole text of a makefile, or a
// string of makefile text, read one logical line at a time.
#pragma once
#include <cstddef>
#include <cstdio>

#include "output/location.h"
#include "support/host/file_time.h"

struct line_source {
  char *line = nullptr;     // start of the current logical line
  char *next = nullptr;     // where the next line starts
  char *start = nullptr;    // start of the buffer (the string itself)
  char *end = nullptr;      // makefile text: the end of what was read
  size_t size = 0;          // buffer size; for a string its length
  bool whole_file = false;  // the buffer is a makefile's own text
  makefile_location location{nullptr, 1};
  // Physical lines of the current logical line, added to the line number
  // when the next line is read.
  long current_line_count = 0;
};

// Sets up a source over a writable string; its newlines become NULs.
void open_string_source(line_source *source, char *text,
                        const makefile_location &where);
// Reads all of the open descriptor into a buffer and closes the
// descriptor, so that no makefile stays open while its lines are
// evaluated.  A regular file is read with one call of its size; anything
// else until its end, starting at `buffer_size` bytes and doubling.  The
// buffer is one set aside by an earlier source where there is one: reading
// many small makefiles allocates nothing per file.  A read error is fatal.
// Returns the descriptor's status, read on the way.
open_file_status open_descriptor_source(line_source *source, int descriptor,
                                        const char *file_name,
                                        size_t buffer_size);
// Sets the buffer of a makefile source aside for the next one.
void close_stream_source(line_source *source);

// Reads the next logical line into source->line.  Returns the number of
// physical lines consumed (at least 1; 0 for a string source, whose lines
// all carry the location it was given), or -1 at the end of the input.
long read_logical_line(line_source *source);
long next_string_line(line_source *source);
long next_buffer_line(line_source *source);

// Advances the line number past the current line and reads the next one;
// the result is that of read_logical_line.
long next_logical_line(line_source *source);
