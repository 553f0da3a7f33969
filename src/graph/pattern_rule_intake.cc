// Pattern rules as the reader hands them over, kept in order until the
// pattern-rule store replaces this list.
#include "graph/pattern_rule_intake.h"

#include "support/memory.h"

pattern_rule_entry *pattern_rule_entries = nullptr;

namespace {
pattern_rule_entry **entries_tail = &pattern_rule_entries;
}

void add_pattern_rule(const char **targets, const char **percents,
                      unsigned count, bool terminal, prereq_link *prereqs,
                      commands *recipe, bool /*override*/) {
  auto *entry =
      static_cast<pattern_rule_entry *>(xcalloc(sizeof(pattern_rule_entry)));
  *entry = {nullptr, targets, percents, count, terminal, prereqs, recipe};
  *entries_tail = entry;
  entries_tail = &entry->next;
}

void clear_pattern_rule_entries() {
  pattern_rule_entries = nullptr;
  entries_tail = &pattern_rule_entries;
}
