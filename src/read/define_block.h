// Multi-line definitions («define NAME op» ... «endef») and "undefine".
#pragma once

#include "vars/variable.h"

struct line_source;

// Reads the body of a define from `source` up to its matching "endef" and
// assigns it; `text` is the rest of the define line.  Returns the variable.
variable *read_define(char *text, variable_origin origin, line_source *source);

// Removes the variable named by the expansion of `text` from the global set.
void do_undefine(char *text, variable_origin origin,
                 const makefile_location *where);

// True when `line` (after leading blanks) is the word `word` alone or
// followed by a blank; `*after` is set behind the word.
bool line_starts_with_word(const char *line, const char *word,
                           const char **after);
