// Rules as the reader records them.  The file database and the pattern-rule
// store take them over from record_rule() once they exist; until then every
// rule is kept, in order, in recorded_rules.
#pragma once
#include <cstddef>

#include "output/location.h"

struct name_item;

struct rule_record {
  rule_record *next;
  name_item *targets;
  const char *pattern;          // static target pattern (interned) or null
  const char *pattern_percent;  // its '%'
  char *prerequisites;          // heap text, null when none
  unsigned long recipe_line;    // first recipe line
  char *recipe;                 // heap text, each line ending in '\n'; or null
  size_t recipe_length;
  bool double_colon;
  char recipe_prefix;          // .RECIPEPREFIX when the rule line was read
  makefile_location location;  // the rule line
};

// Oldest first.
extern rule_record *recorded_rules;

// Starts the list afresh (the records are not freed).
void clear_recorded_rules();

// Takes over `rule` (a heap record): acts on the special targets whose
// effect is immediate (.POSIX, .SECONDEXPANSION, .ONESHELL) and keeps it.
void record_rule(rule_record *rule);
