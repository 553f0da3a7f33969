// The words "export", "override", "private", "define" and "undefine" in
// front of an assignment, recognised on makefile lines and after the colon
// of a rule line.
#pragma once
#include <cstddef>

#include "vars/variable.h"

enum directive_prefix_bits : unsigned {
  prefix_assignment = 1,  // an assignment, "define" or "undefine" follows
  prefix_define = 2,
  prefix_undefine = 4,
  prefix_export = 8,
  prefix_override = 16,
  prefix_private = 32,
};

struct directive_prefixes {
  char *rest;     // the remaining text
  unsigned bits;  // directive_prefix_bits
  // When `rest` is an assignment (not define or undefine): what
  // parse_assignment found in it, so that it is not parsed twice.
  variable assignment;
};

// Whether the word is one of the prefix words.
bool is_prefix_word(const char *word, size_t length);

// Without prefix_assignment in the result, `rest` is the text as it was
// after leading blanks, so the caller can read it as a directive or rule.
directive_prefixes parse_directive_prefixes(char *text);
