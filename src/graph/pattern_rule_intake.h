// Where the reader hands pattern rules («%.o: %.c»): they go straight into
// the pattern-rule store.
#pragma once

#include "graph/file.h"

// Makes a rule of `count` targets (interned texts, `percents` pointing at
// the '%' of each) and installs it; the arrays and the list pass to the
// rule.  With `override`, the rule replaces an identical earlier one;
// without, an identical earlier rule is kept and this one dropped.
// `terminal` is set for rules written with "::".
void add_pattern_rule(const char **targets, const char **percents,
                      unsigned count, bool terminal, prereq_link *prereqs,
                      commands *recipe, bool override);
