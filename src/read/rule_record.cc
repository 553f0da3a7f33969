// Handing a rule on once its recipe lines are collected.
#include "read/rule_record.h"

#include <cstdlib>

#include "read/eval_state.h"
#include "read/reader_hooks.h"
#include "support/memory.h"
#include "support/text.h"
#include "vars/name_sequence.h"

reader_hooks read_hooks;

namespace {

void drop_rule(rule_record *rule) {
  free_chain(rule->targets);
  free(rule->prerequisites);
  free(rule->recipe);
  free(rule);
}

}  // namespace

void record_pending_rule(eval_state *state) {
  pending_rule &pending = state->rule;
  if (pending.targets) {
    auto *rule = static_cast<rule_record *>(xcalloc(sizeof(rule_record)));
    rule->targets = pending.targets;
    rule->pattern = pending.pattern;
    rule->pattern_percent = pending.pattern_percent;
    rule->prerequisites = pending.prerequisites;
    rule->recipe_line = pending.recipe_line;
    if (!pending.recipe.empty()) {
      rule->recipe = xstrndup(pending.recipe.data(), pending.recipe.size());
      rule->recipe_length = pending.recipe.size();
    }
    rule->double_colon = pending.double_colon;
    rule->recipe_prefix = pending.recipe_prefix;
    rule->location = {state->source->location.file_name, pending.targets_line};
    if (read_hooks.record_rule)
      read_hooks.record_rule(rule);
    else
      drop_rule(rule);
  }
  pending = pending_rule{};
  state->no_targets = false;
}
