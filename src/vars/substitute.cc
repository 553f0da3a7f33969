// Word and pattern substitution, and matching a name against a pattern.
#include "vars/substitute.h"

#include <cstdlib>
#include <cstring>

#include "support/char_class.h"
#include "support/memory.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"

namespace {

// Position of the first occurrence of [from, from + length) in `text`.
const char *find_bytes(const char *text, const char *from, size_t length) {
  // strchr jumps to each byte equal to from[0], and strncmp checks the rest there. `length` must
  // be at least 1.
  for (const char *p = strchr(text, from[0]); p; p = strchr(p + 1, from[0]))
    if (strncmp(p, from, length) == 0) return p;
  return nullptr;
}

// At the end of the text this returns the position of its '\0'.
const char *end_of_next_word(const char *p) {
  while (is_blank(*p)) ++p;
  while (!is_word_end(*p)) ++p;
  return p;
}

}  // namespace

char *word_substitute(char *o, const char *text, const char *from,
                      const char *to, size_t from_length, size_t to_length,
                      bool by_word) {
  // An empty `from` outside word mode appends `to` once, after the whole text: "ab" with to "x"
  // gives "abx".
  if (!by_word && from_length == 0) {
    o = buffer_append(o, text, strlen(text));
    return buffer_append(o, to, to_length);
  }
  const char *t = text;
  do {
    const char *p = from_length == 0 ? end_of_next_word(t)
                                     : find_bytes(t, from, from_length);
    if (!p) {
      o = buffer_append(o, t, strlen(t));
      break;
    }
    o = buffer_append(o, t, static_cast<size_t>(p - t));
    // In word mode a match counts only where it starts a word and ends one. For from "a" in "ab
    // a", the first "a" is copied unchanged and the second is replaced.
    bool counts = !by_word || ((p == text || is_blank(p[-1])) &&
                               is_word_end(p[from_length]));
    if (!counts)
      o = buffer_append(o, p, from_length);
    else if (to_length)
      o = buffer_append(o, to, to_length);
    t = p + from_length;
  } while (*t);
  return o;
}

char *pattern_substitute(char *o, const char *text, const char *pattern,
                         const char *replacement, const char *pattern_percent,
                         const char *replacement_percent) {
  if (!pattern_percent)
    return word_substitute(o, text, pattern, replacement, strlen(pattern),
                           strlen(replacement), true);
  // pattern_percent points just after '%', hence the -1. "a%.c" gives prefix 1 and suffix 2.
  const size_t prefix_length =
      static_cast<size_t>(pattern_percent - 1 - pattern);
  const size_t suffix_length = strlen(pattern_percent);
  const size_t new_prefix_length =
      replacement_percent
          ? static_cast<size_t>(replacement_percent - 1 - replacement)
          : strlen(replacement);
  const size_t new_suffix_length =
      replacement_percent ? strlen(replacement_percent) : 0;

  bool written = false;
  const char *p = text;
  for (;;) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') break;
    const char *word = p;
    while (!is_word_end(*p)) ++p;
    const size_t length = static_cast<size_t>(p - word);
    // The length test keeps the prefix and the suffix from overlapping. With "a%a", the word "a"
    // does not match.
    bool matches =
        length >= prefix_length + suffix_length &&
        strncmp(word, pattern, prefix_length) == 0 &&
        strncmp(p - suffix_length, pattern_percent, suffix_length) == 0;
    // Words come out separated by single spaces, however they were separated in `text`.
    if (!matches) {
      if (written) o = buffer_append(o, " ", 1);
      o = buffer_append(o, word, length);
      written = true;
      continue;
    }
    // With no '%' in the replacement, the stem is dropped. With "%.c" replaced by "%.o", the word
    // "x.c" has the stem "x" and gives "x.o".
    const size_t stem_length =
        replacement_percent ? length - prefix_length - suffix_length : 0;
    // A word replaced by nothing at all leaves no separator behind.
    if (new_prefix_length + stem_length + new_suffix_length == 0) continue;
    if (written) o = buffer_append(o, " ", 1);
    o = buffer_append(o, replacement, new_prefix_length);
    o = buffer_append(o, word + prefix_length, stem_length);
    o = buffer_append(o, replacement_percent ? replacement_percent : "",
                      new_suffix_length);
    written = true;
  }
  return o;
}

// Here `percent` points at the '%' itself, not just after it.
bool pattern_match(const char *pattern, const char *percent, const char *name) {
  if (!percent) {
    // The search runs on a copy because find_unquoted_percent removes escaping backslashes in
    // place.
    char *copy = xstrdup(pattern);
    char *found = find_unquoted_percent(copy);
    bool result =
        found ? pattern_match(copy, found, name) : strcmp(copy, name) == 0;
    free(copy);
    return result;
  }
  const size_t prefix_length = static_cast<size_t>(percent - pattern);
  const size_t suffix_length = strlen(percent + 1);
  const size_t length = strlen(name);
  return length >= prefix_length + suffix_length &&
         strncmp(name, pattern, prefix_length) == 0 &&
         strcmp(name + length - suffix_length, percent + 1) == 0;
}
