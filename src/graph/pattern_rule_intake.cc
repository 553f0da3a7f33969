// Pattern rules as the reader hands them over, turned into store rules.
#include "graph/pattern_rule_intake.h"

#include <cstdlib>

#include "graph/rule_store.h"

void add_pattern_rule(const char **targets, const char **percents,
                      unsigned count, bool terminal, prereq_link *prereqs,
                      commands *recipe, bool override) {
  rule *r = new_rule(targets, count, prereqs, recipe);
  for (unsigned i = 0; i < count; ++i) r->target_suffixes[i] = percents[i] + 1;
  free(percents);
  if (insert_pattern_rule(r, override)) r->terminal = terminal;
}
