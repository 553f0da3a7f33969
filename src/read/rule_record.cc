// Handing a rule on once its recipe lines are collected.
#include "read/rule_record.h"

#include "read/eval_state.h"
#include "read/reader_hooks.h"
#include "read/rule_line.h"
#include "support/permanent_storage.h"
#include "vars/name_sequence.h"

reader_hooks read_hooks;

namespace {

// Chained through their `next`, ready for the next rule lines.
name_item *spare_targets = nullptr;

// Empties the rule for the next one; its texts keep their room.
void reset_pending_rule(pending_rule *rule) {
  rule->targets = nullptr;
  rule->pattern = nullptr;
  rule->pattern_percent = nullptr;
  rule->prerequisites.clear();
  rule->double_colon = false;
  rule->targets_line = 0;
  rule->recipe_line = 0;
  rule->recipe.clear();
  rule->recipe_prefix = '\t';
}

}  // namespace

name_item *new_target_record() {
  name_item *item = spare_targets;
  if (!item) return permanent_record<name_item>();
  spare_targets = item->next;
  *item = name_item{};
  return item;
}

void give_back_targets(name_item *chain) {
  while (chain) {
    name_item *next = chain->next;
    chain->next = spare_targets;
    spare_targets = chain;
    chain = next;
  }
}

// The record lends the pending rule's texts to the hook, which returns
// before they change: no copy of either is made.
void record_pending_rule(eval_state *state) {
  pending_rule &pending = state->rule;
  if (pending.targets) {
    rule_record rule{};
    rule.targets = pending.targets;
    rule.pattern = pending.pattern;
    rule.pattern_percent = pending.pattern_percent;
    if (!pending.prerequisites.empty())
      rule.prerequisites = pending.prerequisites.data();
    rule.recipe_line = pending.recipe_line;
    if (!pending.recipe.empty()) {
      rule.recipe = pending.recipe.c_str();
      rule.recipe_length = pending.recipe.size();
    }
    rule.double_colon = pending.double_colon;
    rule.recipe_prefix = pending.recipe_prefix;
    rule.location = {state->source->location.file_name, pending.targets_line};
    if (read_hooks.record_rule) read_hooks.record_rule(&rule);
    give_back_targets(rule.targets);
  }
  reset_pending_rule(&pending);
  state->no_targets = false;
}
