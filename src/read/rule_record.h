// Rules as the reader collects them, handed on to the file database
// through read_hooks.record_rule (graph/rule_intake.h).  The record, its
// targets and its texts stay the reader's: the taker may change the
// prerequisite text in place, but keeps none of them (the interned names
// are its to keep).
#pragma once
#include <cstddef>

#include "output/location.h"

struct name_item;

struct rule_record {
  rule_record *next;
  name_item *targets;
  const char *pattern;          // static target pattern (interned) or null
  const char *pattern_percent;  // its '%'
  char *prerequisites;          // the text after the colon, null when none
  unsigned long recipe_line;    // first recipe line
  const char *recipe;           // each line ending in '\n'; or null
  size_t recipe_length;
  bool double_colon;
  char recipe_prefix;          // .RECIPEPREFIX when the rule line was read
  makefile_location location;  // the rule line
};
