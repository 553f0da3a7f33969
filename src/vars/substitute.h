// Word and pattern substitution, shared by substitution references
// «$(x:a=b)», patsubst and the rule reader.
#pragma once
#include <cstddef>

// Replaces `from` by `to` in `text`, written at `o`.  With `by_word`, only
// whole blank-separated words count.
char *word_substitute(char *o, const char *text, const char *from,
                      const char *to, size_t from_length, size_t to_length,
                      bool by_word);
// For each word of `text` matching `pattern` (stem at its '%'), writes
// `replacement` with the stem at its '%'.  `pattern_percent` and
// `replacement_percent` point just after the respective '%', or are null
// when there is none.
char *pattern_substitute(char *o, const char *text, const char *pattern,
                         const char *replacement, const char *pattern_percent,
                         const char *replacement_percent);
// Whether `name` matches `pattern`; `percent` is the pattern's '%' or null
// (then an unquoted '%' is searched in a copy, with find_unquoted_percent).
bool pattern_match(const char *pattern, const char *percent, const char *name);
