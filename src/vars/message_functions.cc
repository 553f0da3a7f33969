// $(info text), $(warning text) and $(error text).
#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "support/memory.h"
#include "vars/builtin_handlers.h"
#include "vars/expand.h"

// Serves $(info), $(warning) and $(error), choosing by the first letter of the function's name.
// None of them writes into the expansion, so `o` comes back unchanged.
char *func_error(char *o, char **arguments, const char *name) {
  switch (name[0]) {
    case 'i': {
      size_t length = strlen(arguments[0]);
      // Two extra bytes hold the added newline and the terminating NUL: "hi" takes four bytes.
      char *line = static_cast<char *>(xmalloc(length + 2));
      memcpy(line, arguments[0], length);
      line[length] = '\n';
      line[length + 1] = '\0';
      emit_text(false, line);
      free(line);
      break;
    }
    case 'w':
      error(expansion.current_location, "%s", arguments[0]);
      break;
    case 'e':
      fatal(expansion.current_location, "%s", arguments[0]);
    default:
      fatal(*expansion.error_location, "Internal error: func_error: '%s'",
            name);
  }
  return o;
}
