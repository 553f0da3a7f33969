// $(file >name,text) and $(file >>name,text): write or append a text.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/messages.h"
#include "support/file_system_changes.h"
#include "support/host/host.h"
#include "support/text.h"
#include "vars/builtin_handlers.h"
#include "vars/expand.h"

namespace {

[[noreturn]] void fail(const char *operation, const char *file_name) {
  fatal(expansion.current_location, "%s: %s: %s", operation, file_name,
        host_error_text(errno));
}

}  // namespace

// The name is what follows the operator, leading blanks skipped; trailing
// blanks belong to it.  Without a text argument the file is only created,
// emptied or opened for appending.  A text gets a final newline unless it
// has one; an empty text writes just the newline.
char *func_file(char *o, char **arguments, const char *) {
  const char *operation = arguments[0];
  if (operation[0] != '>')
    fatal(expansion.current_location, "Invalid file operation: %s", operation);
  const bool append = operation[1] == '>';
  const char *file_name = skip_blanks(operation + (append ? 2 : 1));

  FILE *stream = fopen(file_name, append ? "a" : "w");
  if (!stream) fail("open", file_name);
  if (const char *text = arguments[1]) {
    const size_t length = strlen(text);
    const bool needs_newline = length == 0 || text[length - 1] != '\n';
    // A full disk shows only when the buffered data is flushed.
    if (fwrite(text, 1, length, stream) != length ||
        (needs_newline && fputc('\n', stream) == EOF) || fflush(stream) != 0) {
      const int saved = errno;
      fclose(stream);
      errno = saved;
      fail("write", file_name);
    }
  }
  if (fclose(stream) != 0) fail("write", file_name);
  note_file_system_change();
  return o;
}
