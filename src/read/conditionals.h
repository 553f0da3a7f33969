// The conditional directives ifdef, ifndef, ifeq, ifneq, else and endif, and
// the stack of open conditionals of the source being read.
#pragma once
#include <cstddef>

#include "output/location.h"

// Per-level branch states.
enum conditional_branch : unsigned char {
  branch_reading = 0,   // this branch is being read
  branch_skipping = 1,  // skipped; no branch taken yet
  branch_done = 2,      // a branch was taken; the rest is skipped
};

struct conditional_stack {
  unsigned depth = 0;                  // open conditionals
  unsigned capacity = 0;               // entries allocated in the arrays
  unsigned char *state = nullptr;      // conditional_branch per level
  unsigned char *else_seen = nullptr;  // a plain "else" was read
};

// Installs a fresh, empty stack as the current one and returns the one it
// replaced; restore_conditionals frees the fresh stack's arrays.
conditional_stack *install_fresh_conditionals(conditional_stack *fresh);
void restore_conditionals(conditional_stack *fresh, conditional_stack *saved);

// True when some level of the current stack skips its lines.
bool conditionals_ignoring();

// The two arguments of ifeq/ifneq, terminated in place; `rest` is the text
// after the closing character.
struct conditional_arguments {
  char *first;
  char *second;
  char *rest;
};

// Splits «(a,b)», «"a" "b"», «'a' 'b'» and their mixtures.  False when the
// text is not one of those forms.
bool parse_conditional_arguments(char *text, conditional_arguments *out);

// Whether the word is one of the conditional directives.
bool is_conditional_word(const char *word, size_t length);

// `line` starts with a directive word of `word_length` characters.  Returns
// -2 when the word is no conditional, -1 on invalid syntax, otherwise 1 when
// lines are now to be skipped and 0 when not.  An invalid conditional never
// leaves a level behind.
int conditional_directive(char *line, size_t word_length,
                          const makefile_location *where);
