// Recognising directive prefixes.  Words are compared over their exact
// length, so "exports" is no prefix.
#include "read/directive_prefixes.h"

#include <cstring>
#include <string_view>

#include "support/text.h"
#include "vars/variable.h"

namespace {

struct prefix_word {
  std::string_view word;
  unsigned bits;
};

// define and undefine carry prefix_assignment, which ends the scan: what follows them is a
// variable name, not more prefixes.
constexpr prefix_word prefix_words[] = {
    {"export", prefix_export},
    {"private", prefix_private},
    {"override", prefix_override},
    {"define", prefix_define | prefix_assignment},
    {"undefine", prefix_undefine | prefix_assignment},
};

// When *text is '\0', strchr finds the terminator of its set, which is why the second test is
// needed.
const prefix_word *find_prefix_word(const char *text) {
  // Every prefix word starts with one of these; most words do not.
  if (!strchr("epodu", *text) || *text == '\0') return nullptr;
  std::string_view word(text, static_cast<size_t>(word_end(text) - text));
  for (const prefix_word &entry : prefix_words)
    if (entry.word == word) return &entry;
  return nullptr;
}

}  // namespace

bool is_prefix_word(const char *word, size_t length) {
  std::string_view text(word, length);
  for (const prefix_word &entry : prefix_words)
    if (entry.word == text) return true;
  return false;
}

directive_prefixes parse_directive_prefixes(char *text) {
  directive_prefixes result{skip_blanks(text), 0, {}};
  char *start = result.rest;
  if (*start == '\0') return result;
  // The whole text is tried as an assignment before any word is taken as a prefix, so a line
  // parse_assignment accepts is never searched for prefixes.
  if (parse_assignment(start, &result.assignment)) {
    result.bits = prefix_assignment;
    return result;
  }
  char *p = start;
  for (;;) {
    const prefix_word *word = find_prefix_word(p);
    // A word that is no prefix ends the scan with `rest` still at the start, so «export A B» comes
    // back with prefix_export but without prefix_assignment, for eval_directive to handle.
    if (!word) return result;
    result.bits |= word->bits;
    p = skip_blanks(p + word->word.size());
    if (word->bits & prefix_assignment) {
      result.rest = p;
      return result;
    }
    if (*p == '\0') return result;
    // After each prefix, the remainder is tried as an assignment; on success `rest` points at it,
    // and the parsed assignment is kept in the result.
    if (parse_assignment(p, &result.assignment)) {
      result.rest = p;
      result.bits |= prefix_assignment;
      return result;
    }
  }
}
