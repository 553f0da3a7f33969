// Where the reader hands pattern rules («%.o: %.c»).  The pattern-rule
// store takes them from here; until it exists they are kept, in the order
// read, for inspection.
#pragma once

#include "graph/file.h"

struct pattern_rule_entry {
  pattern_rule_entry *next;
  const char **targets;   // interned target patterns, each with one '%'
  const char **percents;  // the '%' of each target
  unsigned count;
  bool terminal;          // written with "::"
  prereq_link *prereqs;   // unresolved prerequisite patterns
  commands *recipe;       // or null
};

// Oldest first.
extern pattern_rule_entry *pattern_rule_entries;

// Takes over the arrays and the list.  With `override`, a rule with the
// same targets and prerequisites replaces an earlier one.
void add_pattern_rule(const char **targets, const char **percents,
                      unsigned count, bool terminal, prereq_link *prereqs,
                      commands *recipe, bool override);

// Forgets every entry (they are not freed).
void clear_pattern_rule_entries();
