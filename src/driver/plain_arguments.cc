// Arguments that are not switches: variable assignments and goals.
#include <cstring>

#include "driver/switches.h"
#include "support/memory.h"

plain_argument_lists plain_arguments;

namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Scans the name up to its operator.  References such as "$(x=y)" belong to
// the name, so '=' inside them does not count; a ':' that starts no ":=" or
// "::=" means the text is not an assignment (it reads as a rule or a name).
bool looks_like_assignment(const char *text) {
  bool has_name = false;
  int depth = 0;
  for (const char *p = text; *p; ++p) {
    char c = *p;
    if (c == '$' && (p[1] == '(' || p[1] == '{')) {
      ++depth;
      ++p;
      has_name = true;
    } else if (depth) {
      if (c == '(' || c == '{') ++depth;
      if (c == ')' || c == '}') --depth;
    } else if (c == '=') {
      return has_name;
    } else if (c == ':') {
      return has_name && (p[1] == '=' || (p[1] == ':' && p[2] == '='));
    } else if ((c == '+' || c == '?' || c == '!') && p[1] == '=') {
      return has_name;
    } else if (!is_blank_char(c)) {
      has_name = true;
    }
  }
  return false;
}

void handle_plain_argument(const char *text, bool from_environment) {
  if (strcmp(text, "-") == 0) return;
  if (looks_like_assignment(text)) {
    string_list_append(&plain_arguments.pending_assignments, xstrdup(text));
    return;
  }
  // Plain words in MAKEFLAGS are not goals.
  if (from_environment) return;
  string_list_append(&plain_arguments.goals, normalize_file_name(text));
}
