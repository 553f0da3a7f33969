// Rules as the reader records them: record_rule() enters explicit and static
// pattern rules into the file database and hands pattern rules to the
// pattern-rule store.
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

// Takes over `rule` (a heap record with heap texts) and frees it: acts on
// the special targets whose effect is immediate (.POSIX, .SECONDEXPANSION,
// .ONESHELL, and the clearing forms of .DEFAULT and .SUFFIXES), enters the
// targets with their prerequisites and recipe, or passes a pattern rule on
// to add_pattern_rule().  Stops on the rule errors; reports the recipe
// override warnings and carries on.
void record_rule(rule_record *rule);
