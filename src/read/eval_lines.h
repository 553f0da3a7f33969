// The evaluation loop: reads logical lines from a source and dispatches
// each to recipe collection, assignments, conditionals, directives or the
// rule-line reader.
#pragma once

#include "read/line_source.h"

// Evaluates every line of `source`.  With `may_set_default_goal`, the first
// suitable rule target becomes .DEFAULT_GOAL.
void eval_lines(line_source *source, bool may_set_default_goal);
