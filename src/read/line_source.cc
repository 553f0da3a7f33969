// Splitting a makefile or a string into logical lines: a logical line ends
// at a newline preceded by an even number of backslashes.  The
// backslash-newline pairs stay in the text for join_continued_lines.
#include "read/line_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "output/messages.h"
#include "read/reader_state.h"
#include "support/host/file_time.h"
#include "support/memory.h"

void open_string_source(line_source *source, char *text,
                        const makefile_location &where) {
  *source = line_source{};
  source->start = source->next = source->line = text;
  source->size = strlen(text);
  source->location = where;
}

namespace {

// Gives the source a buffer of at least `size` bytes; what it held before
// does not matter.
void take_buffer(line_source *source, size_t size) {
  if (reader.spare_count > 0) {
    const reader_state::spare_buffer &spare =
        reader.spare_buffers[--reader.spare_count];
    source->start = spare.start;
    source->size = spare.size;
  }
  if (source->size >= size) return;
  free(source->start);
  source->start = static_cast<char *>(xmalloc(size));
  source->size = size;
}

// One read call, retried while interrupted; the count is kept below what
// every host's read takes.
long read_some(int descriptor, char *into, size_t room) {
  const size_t most = size_t{1} << 30;
  long got;
  do got = static_cast<long>(read(descriptor, into, room < most ? room : most));
  while (got < 0 && errno == EINTR);
  return got;
}

// Reads everything the descriptor holds into the source's buffer.  A
// regular file needs no read past its size to meet its end.  Returns
// false on a read error, with errno set.
bool read_whole(line_source *source, int descriptor,
                const open_file_status &status) {
  size_t used = 0;
  for (;;) {
    if (source->size - used < 2) {
      source->size *= 2;
      source->start =
          static_cast<char *>(xrealloc(source->start, source->size));
    }
    long got =
        read_some(descriptor, source->start + used, source->size - used - 1);
    if (got < 0) return false;
    used += static_cast<size_t>(got);
    if (got == 0 || (status.regular && used == status.size)) break;
  }
  source->start[used] = '\0';
  source->end = source->start + used;
  return true;
}

}  // namespace

open_file_status open_descriptor_source(line_source *source, int descriptor,
                                        const char *file_name,
                                        size_t buffer_size) {
  *source = line_source{};
  source->whole_file = true;
  source->location = makefile_location{file_name, 1};
  open_file_status status = read_open_file_status(descriptor);
  size_t wanted = status.regular     ? static_cast<size_t>(status.size) + 2
                  : buffer_size < 64 ? 64
                                     : buffer_size;
  take_buffer(source, wanted);
  bool complete = read_whole(source, descriptor, status);
  int read_error = errno;
  close(descriptor);
  if (!complete) {
    errno = read_error;
    fatal_with_errno(file_name);
  }
  source->line = source->next = source->start;
  return status;
}

void close_stream_source(line_source *source) {
  // Only buffers of the size of a typical makefile are worth keeping: the
  // text of one large makefile would otherwise stay allocated to the end.
  const size_t largest_kept = size_t{64} << 10;
  const size_t kept = std::size(reader.spare_buffers);
  if (source->start && reader.spare_count < kept &&
      source->size <= largest_kept)
    reader.spare_buffers[reader.spare_count++] = {source->start, source->size};
  else
    free(source->start);
  source->start = source->line = source->next = source->end = nullptr;
}

namespace {

// A NUL byte loses the rest of its physical line [line, newline); the line
// still ends there, so the next physical line does not join it by
// accident.  Returns where the kept text ends.
char *drop_text_after_nul(line_source *source, char *line, char *newline) {
  char *nul = static_cast<char *>(memchr(line, '\0', newline - line));
  if (!nul) return newline;
  error(&source->location, "warning: NUL character seen; rest of line ignored");
  return nul;
}

}  // namespace

// The logical line is gathered in place: text moves down only when a
// carriage return or the text after a NUL byte was dropped before it.
long next_buffer_line(line_source *source) {
  if (source->next >= source->end) return -1;
  char *line = source->next;
  char *out = line;  // where the next physical line's text goes
  char *read = line;
  long newlines = 0;
  for (;;) {
    char *newline = static_cast<char *>(memchr(read, '\n', source->end - read));
    char *text_end =
        drop_text_after_nul(source, read, newline ? newline : source->end);
    if (!newline) {
      memmove(out, read, text_end - read);
      out += text_end - read;
      *out = '\0';
      source->next = source->end;
      break;
    }
    ++newlines;
    // Windows line ends read the same as plain ones.
    if (text_end > read && text_end[-1] == '\r') --text_end;
    if (out != read) memmove(out, read, text_end - read);
    out += text_end - read;
    read = newline + 1;
    long backslashes = 0;
    while (out - backslashes > line && out[-1 - backslashes] == '\\')
      ++backslashes;
    if (backslashes % 2 == 0) {
      *out = '\0';
      source->next = read;
      break;
    }
    *out++ = '\n';
    // A continuation on the last line keeps its newline.
    if (read >= source->end) {
      *out = '\0';
      source->next = read;
      break;
    }
  }
  source->line = line;
  return newlines > 0 ? newlines : 1;
}

long read_logical_line(line_source *source) {
  if (source->whole_file) return next_buffer_line(source);
  return next_string_line(source);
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
