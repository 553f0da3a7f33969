// Keeping rules until the file database takes them, and the special targets
// whose effect must be immediate because later lines of the same makefile
// depend on them.
#include "read/rule_record.h"

#include <cstring>

#include "read/eval_state.h"
#include "read/name_sequence.h"
#include "read/reader_hooks.h"
#include "read/reader_state.h"
#include "support/memory.h"
#include "vars/variable.h"

rule_record *recorded_rules = nullptr;
reader_hooks read_hooks;

namespace {

rule_record **recorded_rules_tail = &recorded_rules;

void define_posix_defaults() {
  static const char *const defaults[][2] = {
      {".SHELLFLAGS", "-ec"}, {"ARFLAGS", "-rv"}, {"CC", "c99"},
      {"CFLAGS", "-O"},       {"FC", "fort77"},   {"FFLAGS", "-O 1"},
      {"SCCSGETFLAGS", "-s"},
  };
  for (const auto &entry : defaults)
    define_in_set(entry[0], strlen(entry[0]), entry[1], origin_default, false,
                  current_set_list->set, nullptr);
}

void act_on_special_targets(const name_item *targets) {
  for (const name_item *t = targets; t; t = t->next) {
    if (strcmp(t->name, ".POSIX") == 0) {
      reader.posix_mode = true;
      define_posix_defaults();
    } else if (strcmp(t->name, ".SECONDEXPANSION") == 0) {
      reader.second_expansion = true;
    } else if (strcmp(t->name, ".ONESHELL") == 0) {
      reader.one_shell = true;
    }
  }
}

}  // namespace

void clear_recorded_rules() {
  recorded_rules = nullptr;
  recorded_rules_tail = &recorded_rules;
}

void record_rule(rule_record *rule) {
  act_on_special_targets(rule->targets);
  rule->next = nullptr;
  *recorded_rules_tail = rule;
  recorded_rules_tail = &rule->next;
}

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
    record_rule(rule);
  }
  pending = pending_rule{};
  state->no_targets = false;
}
