// $(shell command): the function table's entry, and the folding of the
// command's output into makefile text.  Running the command is job
// control's business; it installs the capture as vars_hooks.run_shell_capture.
#include "output/messages.h"
#include "vars/builtin_handlers.h"
#include "vars/expand.h"
#include "vars/hooks.h"
#include "vars/shell_output.h"

size_t newlines_to_blanks(char *text, size_t length, bool trim) {
  size_t out = 0;
  size_t kept = 0;  // length up to the last character that was no newline
  for (size_t in = 0; in < length; ++in) {
    if (text[in] == '\r' && in + 1 < length && text[in + 1] == '\n') continue;
    if (text[in] == '\n') {
      text[out++] = ' ';
    } else {
      text[out++] = text[in];
      kept = out;
    }
  }
  if (!trim && out > 0 && kept < out - 1) kept = out - 1;
  return kept;
}

char *func_shell(char *o, char **arguments, const char *name) {
  if (!vars_hooks.run_shell_capture)
    fatal(*expansion.error_location,
          "unimplemented on this platform: function '%s'", name);
  return vars_hooks.run_shell_capture(o, arguments[0], true);
}
