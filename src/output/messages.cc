// Formatting and routing of every diagnostic.  One growable buffer serves
// message(), error() and fatal(); each starts by emptying it.
#include "output/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/output.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/settings.h"

message_state messages;

namespace {

// Lives for the whole run, so its capacity only grows; each public entry below restarts it by
// setting length to 0.
struct text_buffer {
  char *text = nullptr;
  size_t length = 0;
  size_t capacity = 0;
};

text_buffer message_buffer;

// Appends one formatted piece, growing the buffer by twice the piece's
// length when it did not fit, and formatting again.
void append_piece_v(const char *format, va_list args) {
  va_list again;
  // The first vsnprintf consumes `args`, so the retry after growing needs its own copy.
  va_copy(again, args);
  size_t room = message_buffer.capacity - message_buffer.length;
  // With no buffer yet (capacity 0) room is 0, and vsnprintf only reports the length the piece
  // needs.
  int needed =
      vsnprintf(room ? message_buffer.text + message_buffer.length : nullptr,
                room, format, args);
  // A formatting failure counts as an empty piece, so length never goes backwards.
  if (needed < 0) needed = 0;
  // vsnprintf also needs a byte for the terminator, hence >=; e.g. capacity 10, length 4, room 6,
  // a 6-character piece makes 6 >= 6, so capacity grows by 13 to 23.
  if (static_cast<size_t>(needed) >= room) {
    message_buffer.capacity += 2 * static_cast<size_t>(needed) + 1;
    message_buffer.text = static_cast<char *>(
        xrealloc(message_buffer.text, message_buffer.capacity));
    vsnprintf(message_buffer.text + message_buffer.length,
              message_buffer.capacity - message_buffer.length, format, again);
  }
  va_end(again);
  // The terminator is not counted, so the next piece starts on top of it.
  message_buffer.length += static_cast<size_t>(needed);
}

void append_piece(const char *format, ...) ZUV_PRINTF(1, 2);
void append_piece(const char *format, ...) {
  va_list args;
  va_start(args, format);
  append_piece_v(format, args);
  va_end(args);
}

// "name: " at level 0, "name[N]: " above it; `stars` adds "*** ".
void append_program_prefix(bool stars) {
  const char *tail = stars ? "*** " : "";
  if (messages.make_level == 0)
    append_piece("%s: %s", messages.program_name, tail);
  else
    append_piece("%s[%u]: %s", messages.program_name, messages.make_level,
                 tail);
}

void append_location_prefix(const makefile_location *where, bool stars) {
  // A location with no file name falls back to the program prefix.
  if (where && where->file_name)
    append_piece("%s:%lu: %s", where->file_name, where->line_number,
                 stars ? "*** " : "");
  else
    append_program_prefix(stars);
}

void flush_buffer(bool to_error_stream) {
  // Nothing at all is written for an empty buffer, not even a due directory announcement.
  if (message_buffer.length == 0) return;
  output_prepare();
  output_text(current_output, to_error_stream, message_buffer.text,
              message_buffer.length);
}

}  // namespace

void message(bool with_prefix, const char *format, ...) {
  // Emptying the shared buffer first keeps pieces of an earlier diagnostic out of this one.
  message_buffer.length = 0;
  if (with_prefix) append_program_prefix(false);
  va_list args;
  va_start(args, format);
  append_piece_v(format, args);
  va_end(args);
  append_piece("\n");
  flush_buffer(false);
}

void error(const makefile_location *where, const char *format, ...) {
  message_buffer.length = 0;
  append_location_prefix(where, false);
  va_list args;
  va_start(args, format);
  append_piece_v(format, args);
  va_end(args);
  append_piece("\n");
  flush_buffer(true);
}

void fatal(const makefile_location *where, const char *format, ...) {
  message_buffer.length = 0;
  // Unlike error(), the prefix carries "*** " and the text ends in ".  Stop.".
  append_location_prefix(where, true);
  va_list args;
  va_start(args, format);
  append_piece_v(format, args);
  va_end(args);
  append_piece(".  Stop.\n");
  flush_buffer(true);
  // The line is written out before leaving, so it reaches its stream even when exit_function does
  // not return.
  exit_program(2);
}

void exit_program(int status) {
  // If exit_function returns, the program still flushes standard output and ends through exit,
  // which runs the atexit handlers.
  if (messages.exit_function) messages.exit_function(status);
  fflush(stdout);
  exit(status);
}

void error_with_errno(const char *prefix, const char *name) {
  // errno is read before error() starts formatting and writing, which could change it.
  const char *reason = host_error_text(errno);
  error(nullptr, "%s%s: %s", prefix, name, reason);
}

void fatal_with_errno(const char *name) {
  const char *reason = host_error_text(errno);
  fatal(nullptr, "%s: %s", name, reason);
}

void emit_text(bool to_error_stream, const char *text) {
  if (!text || !*text) return;
  output_prepare();
  output_text(current_output, to_error_stream, text, strlen(text));
}

bool announce_directory(bool entering) {
  static std::string line;
  const char *verb = entering ? "Entering" : "Leaving";
  line.clear();
  // Under print_data_base the line starts with "# ".
  if (settings.print_data_base) line += "# ";
  line += messages.program_name;
  if (messages.make_level > 0)
    line += "[" + std::to_string(messages.make_level) + "]";
  line += ": ";
  line += verb;
  if (messages.current_directory_known)
    line += " directory '" + messages.current_directory + "'\n";
  else
    line += " an unknown directory\n";
  // Always the real standard output, never a job's buffer.
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
  // Always true, so the caller can store the result straight into directory_announced.
  return true;
}

void check_stdout_at_exit() {
  // The stream's error flag means an earlier write failed; the errno noted at that write, if any,
  // is used below.
  bool had_error = ferror(stdout) != 0;
  if (had_error) note_stdout_write_failure();
  int earlier_failure = stdout_write_errno();
  // Marked closed before fclose, so later output_prepare and output_write_direct calls leave
  // standard output alone.
  output_mark_stdout_closed();
  bool close_failed = fclose(stdout) != 0;
  // errno is saved at once, before error() could change it.
  int close_errno = errno;
  if (!had_error && !close_failed) return;
  // A line-buffered stream usually fails at the write itself, long before
  // the close; the reason recorded then is the one worth reporting.
  if (close_failed)
    error(nullptr, "write error: %s", host_error_text(close_errno));
  else if (earlier_failure)
    error(nullptr, "write error: %s", host_error_text(earlier_failure));
  else
    error(nullptr, "write error");
  fflush(stderr);
  // _Exit runs no further atexit handlers and flushes nothing; standard output is already closed
  // and standard error flushed above.
  std::_Exit(1);
}
