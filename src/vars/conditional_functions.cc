// if, or and and.  Their arguments arrive unexpanded, so that only the
// branches that are taken are expanded.
#include <cstdlib>
#include <cstring>

#include "support/char_class.h"
#include "vars/builtin_handlers.h"
#include "vars/expand.h"
#include "vars/expand_source.h"

namespace {

// The expansion of an argument without its surrounding whitespace, as a
// heap text; null when nothing remains of it before expansion.  The
// argument is a piece of the text being expanded and is read in place.
char *expand_stripped(const char *argument) {
  const char *start = argument;
  const char *end = piece_end(argument);
  while (start < end && is_space(*start)) ++start;
  while (end > start && is_space(end[-1])) --end;
  if (start == end) return nullptr;
  return expand_range(start, end);
}

char *expand_at(char *o, const char *argument) {
  char *start = expand_into(o, argument, piece_end(argument) - argument);
  return start + strlen(start);
}

}  // namespace

// A condition that expands to blanks only is still true; the chosen branch
// keeps its own surrounding whitespace.
char *func_if(char *o, char **arguments, const char *) {
  char *condition = expand_stripped(arguments[0]);
  const bool is_true = condition && condition[0] != '\0';
  free(condition);
  if (is_true) return expand_at(o, arguments[1]);
  if (arguments[2]) return expand_at(o, arguments[2]);
  return o;
}

char *func_or(char *o, char **arguments, const char *) {
  for (char **argument = arguments; *argument; ++argument) {
    char *value = expand_stripped(*argument);
    if (value && value[0] != '\0') {
      o = buffer_append(o, value, strlen(value));
      free(value);
      return o;
    }
    free(value);
  }
  return o;
}

// Stops at the first argument that is empty before or after expansion;
// later ones are not expanded.
char *func_and(char *o, char **arguments, const char *) {
  char *last = nullptr;
  for (char **argument = arguments; *argument; ++argument) {
    free(last);
    last = expand_stripped(*argument);
    if (!last || last[0] == '\0') {
      free(last);
      return o;
    }
  }
  if (last) o = buffer_append(o, last, strlen(last));
  free(last);
  return o;
}
