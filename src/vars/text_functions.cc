// The text functions: subst, patsubst, strip, findstring and sort.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/text.h"
#include "support/unquoted_text.h"
#include "vars/builtin_handlers.h"
#include "vars/function_text.h"
#include "vars/substitute.h"

char *func_subst(char *o, char **arguments, const char *) {
  const char *from = arguments[0];
  const char *to = arguments[1];
  return word_substitute(o, arguments[2], from, to, strlen(from), strlen(to),
                         false);
}

// The pattern's and the replacement's first unescaped '%' are found (their
// escaping backslashes removed in place) before the words are replaced.
char *func_patsubst(char *o, char **arguments, const char *) {
  char *pattern = arguments[0];
  char *replacement = arguments[1];
  char *pattern_percent = find_unquoted_percent(pattern);
  char *replacement_percent = find_unquoted_percent(replacement);
  return pattern_substitute(
      o, arguments[2], pattern, replacement,
      pattern_percent ? pattern_percent + 1 : nullptr,
      replacement_percent ? replacement_percent + 1 : nullptr);
}

// Unlike most functions, strip splits at every kind of whitespace.
char *func_strip(char *o, char **arguments, const char *) {
  word_joiner words;
  const char *p = arguments[0];
  for (;;) {
    while (is_space(*p)) ++p;
    if (*p == '\0') break;
    const char *start = p;
    while (*p && !is_space(*p)) ++p;
    o = words.add(o, start, static_cast<size_t>(p - start));
  }
  return o;
}

char *func_findstring(char *o, char **arguments, const char *) {
  const char *find = arguments[0];
  if (strstr(arguments[1], find)) o = buffer_append(o, find, strlen(find));
  return o;
}

// Byte order (string_view compares as unsigned char), each word once.
char *func_sort(char *o, char **arguments, const char *) {
  std::vector<std::string_view> words;
  const char *cursor = arguments[0];
  size_t length;
  while (const char *word = next_word(&cursor, &length))
    words.emplace_back(word, length);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  word_joiner joined;
  for (std::string_view word : words)
    o = joined.add(o, word.data(), word.size());
  return o;
}
