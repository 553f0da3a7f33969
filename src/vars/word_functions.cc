// Selecting words: word, wordlist, words, firstword, lastword, and join.
#include <cstdio>
#include <cstring>

#include "output/messages.h"
#include "support/text.h"
#include "vars/builtin_handlers.h"
#include "vars/function_text.h"

namespace {

// A word index: whitespace around it is ignored and the rest must be
// decimal digits; whitespace alone counts as 0.  Values too large for any
// list saturate.
size_t check_numeric_argument(const char *argument, const char *message) {
  const char *p = argument;
  while (is_space(*p)) ++p;
  const char *digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  const char *end = p;
  while (is_space(*p)) ++p;
  if (argument[0] == '\0' || *p != '\0')
    fatal(*expansion.error_location, "%s: '%s'", message, argument);
  size_t value = 0;
  constexpr size_t limit = static_cast<size_t>(-1) / 10 - 10;
  for (const char *d = digits; d < end && value < limit; ++d)
    value = value * 10 + static_cast<size_t>(*d - '0');
  return value;
}

}  // namespace

char *func_word(char *o, char **arguments, const char *) {
  size_t n = check_numeric_argument(
      arguments[0], "non-numeric first argument to 'word' function");
  if (n == 0)
    fatal(*expansion.error_location,
          "first argument to 'word' function must be greater than 0");
  const char *cursor = arguments[1];
  size_t length;
  while (const char *word = next_word(&cursor, &length))
    if (--n == 0) return buffer_append(o, word, length);
  return o;
}

// The text from the start of word `first` to the end of word `last` (or of
// the last word), with the text's own spacing.
char *func_wordlist(char *o, char **arguments, const char *) {
  size_t first = check_numeric_argument(
      arguments[0], "non-numeric first argument to 'wordlist' function");
  size_t last = check_numeric_argument(
      arguments[1], "non-numeric second argument to 'wordlist' function");
  if (first == 0)
    fatal(*expansion.error_location,
          "invalid first argument to 'wordlist' function: '%d'", 0);
  if (last < first) return o;
  const char *cursor = arguments[2];
  const char *start = nullptr;
  const char *end = nullptr;
  size_t length;
  for (size_t i = 1; i <= last; ++i) {
    const char *word = next_word(&cursor, &length);
    if (!word) break;
    if (i == first) start = word;
    end = word + length;
  }
  if (start) o = buffer_append(o, start, static_cast<size_t>(end - start));
  return o;
}

char *func_words(char *o, char **arguments, const char *) {
  size_t count = 0;
  const char *cursor = arguments[0];
  while (next_word(&cursor, nullptr)) ++count;
  char number[32];
  int length = snprintf(number, sizeof number, "%zu", count);
  return buffer_append(o, number, static_cast<size_t>(length));
}

char *func_firstword(char *o, char **arguments, const char *) {
  const char *cursor = arguments[0];
  size_t length;
  if (const char *word = next_word(&cursor, &length))
    o = buffer_append(o, word, length);
  return o;
}

char *func_lastword(char *o, char **arguments, const char *) {
  const char *cursor = arguments[0];
  const char *last = nullptr;
  size_t last_length = 0;
  size_t length;
  while (const char *word = next_word(&cursor, &length)) {
    last = word;
    last_length = length;
  }
  if (last) o = buffer_append(o, last, last_length);
  return o;
}

// Pairs the n-th words of the two lists; the longer list's extra words
// stand alone.
char *func_join(char *o, char **arguments, const char *) {
  const char *left = arguments[0];
  const char *right = arguments[1];
  word_joiner joined;
  for (;;) {
    size_t left_length = 0;
    size_t right_length = 0;
    const char *a = next_word(&left, &left_length);
    const char *b = next_word(&right, &right_length);
    if (!a && !b) return o;
    if (a)
      o = joined.add(o, a, left_length);
    else
      o = joined.add(o, "", 0);
    if (b) o = buffer_append(o, b, right_length);
  }
}
