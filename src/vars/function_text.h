// Small helpers the built-in function handlers share: writing word lists
// joined by single spaces, and trimming whitespace.
#pragma once
#include <cstddef>

#include "support/char_class.h"
#include "vars/expand.h"

// Writes words at the end of the expansion buffer with one space between
// them and none after the last.
struct word_joiner {
  bool started = false;

  char *add(char *o, const char *word, size_t length) {
    if (started) o = buffer_append(o, " ", 1);
    started = true;
    return buffer_append(o, word, length);
  }
};

// The first character of `text` that is not whitespace (any cc_space).
inline char *skip_spaces(char *text) {
  while (is_space(*text)) ++text;
  return text;
}

// Cuts trailing whitespace of `text` in place and returns its start past
// the leading whitespace.
inline char *strip_spaces(char *text) {
  char *start = skip_spaces(text);
  char *end = start;
  for (char *p = start; *p; ++p)
    if (!is_space(*p)) end = p + 1;
  *end = '\0';
  return start;
}
