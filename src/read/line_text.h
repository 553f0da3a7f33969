// Collapsing the backslash-newline continuations of one logical line, in
// place.  (Escape-aware searching is in support/unquoted_text.h.)
#pragma once

// Collapses every backslash-newline of `line` into one space (with the
// blanks around it, as the POSIX switch decides); halves every run of
// backslashes before a newline.
void join_continued_lines(char *line);
