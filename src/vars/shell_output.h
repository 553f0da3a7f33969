// How the output of a shell command becomes text in a makefile.
#pragma once
#include <cstddef>

// Folds `text` in place: a carriage return right before a newline is
// dropped and every newline becomes a blank.  With `trim` everything after
// the last character that was not a newline is cut; without, only a final
// newline goes («a\n\n» gives "a ").  Returns the new length.
size_t newlines_to_blanks(char *text, size_t length, bool trim);
