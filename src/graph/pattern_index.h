// The target patterns of the pattern rules by their last character.  Most
// patterns end in their suffix («%.o», «%.c», «%,v»), and a name can only
// match a pattern that ends in its own last character or in '%', so an
// implicit search walks a short list instead of every rule.
#pragma once
#include <vector>

struct rule;

// One target pattern: target `index` of rule `r`.
struct indexed_target {
  rule *r;
  unsigned index;
};

// The targets other than a lone «%» that may match a name ending in
// `last`: those ending in `last` or in '%', in the order of the rule list.
// The lists stay valid until the rule list changes.
const std::vector<indexed_target> &specific_targets_ending_in(char last);
// The targets «%», which match any name, in the order of the rule list.
const std::vector<indexed_target> &match_anything_targets();

// Forgets the lists (they are rebuilt on use).
void pattern_index_reset();
