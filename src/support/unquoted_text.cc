/*
 * Searches a text in place for the first character of the given classes that no odd run of
 * backslashes escapes. Each backslash run met before such a character is halved on the way, and
 * with cc_dollar set, whole variable references are stepped over.
 */
#include "support/unquoted_text.h"

#include <cstring>

#include "support/char_class.h"

namespace {

// Moves past a variable reference whose '$' is at `p`; null when the '$'
// ends the text.
char *skip_reference(char *p) {
  char open = p[1];
  if (open == '\0') return nullptr;
  p += 2;
  if (open != '(' && open != '{') return p;
  char close = open == '(' ? ')' : '}';
  for (int depth = 1; *p; ++p) {
    if (*p == open) {
      ++depth;
    } else if (*p == close && --depth == 0) {
      return p + 1;
    }
  }
  return p;
}

}  // namespace

char *find_unquoted(char *text, uint16_t classes) {
  bool skip_references = (classes & cc_dollar) != 0;
  uint16_t stop = classes | cc_end;
  char *p = text;
  for (;;) {
    while (!char_is(*p, stop)) ++p;
    if (*p == '\0') return nullptr;
    if (skip_references && *p == '$') {
      p = skip_reference(p);
      if (!p) return nullptr;
      continue;
    }
    long run = 0;
    while (p - run > text && p[-1 - run] == '\\') ++run;
    // Of a run of n backslashes, n - n/2 are removed: three before a '%' leave one and the '%'
    // stays literal; two leave one and the '%' is returned.
    long removed = run - run / 2;
    if (removed) {
      memmove(p - removed, p, strlen(p) + 1);
      p -= removed;
    }
    if (run % 2 == 0) return p;
    ++p;  // escaped: a literal character
  }
}

char *find_unquoted_percent(char *text) {
  return find_unquoted(text, cc_percent);
}

void strip_comment(char *text) {
  char *hash = find_unquoted(text, cc_comment);
  if (hash) *hash = '\0';
}
