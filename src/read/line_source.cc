// Splitting a makefile stream or a string into logical lines: a logical line
// ends at a newline preceded by an even number of backslashes.  The
// backslash-newline pairs stay in the text for join_continued_lines.
#include "read/line_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "support/memory.h"

void open_string_source(line_source *source, char *text,
                        const makefile_location &where) {
  *source = line_source{};
  source->start = source->next = source->line = text;
  source->size = strlen(text);
  source->location = where;
}

void open_stream_source(line_source *source, FILE *stream,
                        const char *file_name, size_t buffer_size) {
  *source = line_source{};
  source->stream = stream;
  source->size = buffer_size;
  source->start = source->line = static_cast<char *>(xmalloc(buffer_size));
  source->start[0] = '\0';
  source->location = makefile_location{file_name, 1};
}

void close_stream_source(line_source *source) {
  free(source->start);
  source->start = source->line = nullptr;
}

namespace {

// Reads bytes into [at, at + room) up to and including a newline; returns
// how many were stored.  Unlike a plain line reader it reports NUL bytes
// faithfully, so the caller can see where they are.
size_t read_chunk(FILE *stream, char *at, size_t room) {
  size_t count = 0;
  while (count < room) {
    int c = getc(stream);
    if (c == EOF) break;
    at[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return count;
}

// Discards the rest of a physical line; true when its newline was met.
bool skip_rest_of_line(FILE *stream) {
  int c;
  while ((c = getc(stream)) != EOF)
    if (c == '\n') return true;
  return false;
}

void grow_buffer(line_source *source, size_t new_size) {
  source->start = static_cast<char *>(xrealloc(source->start, new_size));
  source->size = new_size;
}

// A NUL byte loses the rest of its physical line; the line still ends
// there, so the next physical line does not join it by accident.
size_t drop_text_after_nul(line_source *source, char *chunk, size_t length) {
  char *nul = static_cast<char *>(memchr(chunk, '\0', length));
  if (!nul) return length;
  error(&source->location, "warning: NUL character seen; rest of line ignored");
  bool had_newline = chunk[length - 1] == '\n';
  if (!had_newline) had_newline = skip_rest_of_line(source->stream);
  if (!had_newline) return static_cast<size_t>(nul - chunk);
  *nul = '\n';
  return static_cast<size_t>(nul - chunk) + 1;
}

}  // namespace

long read_logical_line(line_source *source) {
  if (!source->stream) return next_string_line(source);
  size_t used = 0;
  long newlines = 0;
  bool read_any = false;
  source->start[0] = '\0';
  for (;;) {
    size_t room = source->size - used - 1;
    size_t length = read_chunk(source->stream, source->start + used, room);
    if (length == 0) break;
    read_any = true;
    char *chunk = source->start + used;
    length = drop_text_after_nul(source, chunk, length);
    used += length;
    source->start[used] = '\0';
    if (length == 0 || chunk[length - 1] != '\n') {
      if (length == room) grow_buffer(source, source->size * 2);
      if (feof(source->stream) || ferror(source->stream)) break;
      continue;
    }
    ++newlines;
    char *newline = source->start + used - 1;
    // Windows line ends read the same as plain ones.
    if (newline > source->start && newline[-1] == '\r') {
      newline[-1] = '\n';
      *newline-- = '\0';
      --used;
    }
    long backslashes = 0;
    while (newline - backslashes > source->start &&
           newline[-1 - backslashes] == '\\')
      ++backslashes;
    if (backslashes % 2 == 0) {
      *newline = '\0';
      break;
    }
    if (source->size - used < 80) grow_buffer(source, source->size * 2);
  }
  if (ferror(source->stream)) fatal_with_errno(source->location.file_name);
  source->line = source->start;
  if (newlines > 0) return newlines;
  return read_any ? 1 : -1;
}

long next_string_line(line_source *source) {
  char *end = source->start + source->size;
  if (source->next >= end) return -1;
  char *line = source->next;
  source->line = line;
  char *search = line;
  for (;;) {
    char *newline = static_cast<char *>(memchr(search, '\n', end - search));
    if (!newline) {
      source->next = end;
      return 0;
    }
    long backslashes = 0;
    while (newline - backslashes > line && newline[-1 - backslashes] == '\\')
      ++backslashes;
    if (backslashes % 2 == 0) {
      *newline = '\0';
      source->next = newline + 1;
      return 0;
    }
    search = newline + 1;
  }
}

long next_logical_line(line_source *source) {
  source->location.line_number += source->current_line_count;
  long count = read_logical_line(source);
  source->current_line_count = count > 0 ? count : 0;
  return count;
}
