// Escape-aware searching in place: the first character of a class that no
// backslash escapes, with the escaping backslashes removed on the way.
// Shared by the reader, expansion, the pattern functions and the rules.
#pragma once
#include <cstdint>

// First character of `text` whose class is in `classes` and that is not
// escaped by an odd run of backslashes, or null.  Escaping backslashes are
// removed in place (a run of n becomes n/2).  With cc_dollar in `classes`,
// variable references are skipped whole.
char *find_unquoted(char *text, uint16_t classes);
// The first unescaped '%' of `text`, with the same in-place halving: «\%»
// becomes a literal '%', «\\%» a backslash and a '%'.  Shared by rule
// reading, pattern substitution and the pattern functions.
char *find_unquoted_percent(char *text);

// Cuts `text` at its first unescaped '#'.
void strip_comment(char *text);
