// The "# Implicit Rules" section of the data-base dump.
#include <cstdio>

#include "graph/rule_store.h"
#include "output/messages.h"

namespace {

// «targets:[:] prerequisites [| order-only]», as the files section writes
// a rule line.
void print_rule_line(const rule *r) {
  // Targets are separated by spaces and the last is followed by ':'; a terminal rule adds a second
  // ':'.
  putchar('\n');
  for (unsigned i = 0; i < r->target_count; ++i)
    printf("%s%c", r->targets[i], i + 1 < r->target_count ? ' ' : ':');
  if (r->terminal) putchar(':');
  for (const prereq_link *d = r->prereqs; d; d = d->next)
    if (!d->order_only) printf(" %s", prereq_name(d));
  bool first = true;
  for (const prereq_link *d = r->prereqs; d; d = d->next) {
    if (!d->order_only) continue;
    printf(first ? " | %s" : " %s", prereq_name(d));
    first = false;
  }
  putchar('\n');
}

}  // namespace

// Counts rules while printing them; with 4 rules of which 1 is terminal, the summary reads «4
// implicit rules, 1 (25.0%) terminal».
void print_rules_section() {
  printf("\n# Implicit Rules\n");
  unsigned rules = 0, terminal = 0;
  for (const rule *r = rule_store.pattern_rules; r; r = r->next) {
    print_rule_line(r);
    if (r->recipe) print_recipe(r->recipe);
    ++rules;
    if (r->terminal) ++terminal;
  }
  // The zero case is handled apart, so the percentage never divides by zero.
  if (rules == 0) {
    printf("\n# No implicit rules.\n");
  } else {
    printf("\n# %u implicit rules, %u", rules, terminal);
    printf(" (%.1f%%)", 100.0 * terminal / rules);
    printf(" terminal.\n");
  }
  // A nonzero stored count must equal the rules counted here, otherwise the run stops fatally.
  if (rule_store.num_pattern_rules != 0 &&
      rule_store.num_pattern_rules != rules)
    fatal(nullptr, "BUG: num_pattern_rules is wrong!  %u != %u",
          rule_store.num_pattern_rules, rules);
}
