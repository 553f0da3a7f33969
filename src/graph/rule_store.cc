// The ordered list of pattern rules: installing a rule (replacing or
// keeping an identical one) and the limits implicit search sizes its
// working storage from.
#include "graph/rule_store.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/dir_cache.h"
#include "support/memory.h"

rule_store_state rule_store;

void clear_pattern_rules() {
  unsigned long generation = rule_store.generation;
  rule_store = rule_store_state{};
  rule_store.generation = generation + 1;
}

rule *new_rule(const char **targets, unsigned count, prereq_link *prereqs,
               commands *recipe) {
  auto *r = static_cast<rule *>(xcalloc(sizeof(rule)));
  r->targets = targets;
  r->target_count = static_cast<uint16_t>(count);
  r->target_lengths =
      static_cast<unsigned *>(xmalloc(count * sizeof(unsigned)));
  r->target_suffixes =
      static_cast<const char **>(xcalloc(count * sizeof(const char *)));
  for (unsigned i = 0; i < count; ++i)
    r->target_lengths[i] = static_cast<unsigned>(strlen(targets[i]));
  r->prereqs = prereqs;
  r->recipe = recipe;
  return r;
}

void free_rule(rule *r) {
  free_prerequisites(r->prereqs);
  free(r->targets);
  free(r->target_lengths);
  free(r->target_suffixes);
  free(r);
}

namespace {

bool same_prerequisite_names(const prereq_link *a, const prereq_link *b) {
  for (; a && b; a = a->next, b = b->next)
    if (strcmp(prereq_name(a), prereq_name(b)) != 0) return false;
  return a == b;
}

// Some target of `r` that every target of `existing` equals, and the same
// prerequisites.
bool identical(const rule *existing, const rule *r) {
  for (unsigned i = 0; i < r->target_count; ++i) {
    bool all_equal = true;
    for (unsigned j = 0; j < existing->target_count && all_equal; ++j)
      all_equal = strcmp(existing->targets[j], r->targets[i]) == 0;
    if (all_equal)
      return same_prerequisite_names(existing->prereqs, r->prereqs);
  }
  return false;
}

void append(rule *r) {
  ++rule_store.generation;
  if (rule_store.last_pattern_rule)
    rule_store.last_pattern_rule->next = r;
  else
    rule_store.pattern_rules = r;
  rule_store.last_pattern_rule = r;
}

void unlink_rule(rule *previous, rule *r) {
  ++rule_store.generation;
  if (previous)
    previous->next = r->next;
  else
    rule_store.pattern_rules = r->next;
  if (rule_store.last_pattern_rule == r)
    rule_store.last_pattern_rule = previous;
}

// The directory a prerequisite pattern names before its '%' («RCS/%,v»
// gives «RCS»), or "" when it names none.
std::string pattern_directory(const char *pattern) {
  const char *percent = strchr(pattern, '%');
  const char *slash = strrchr(pattern, '/');
  if (!percent || !slash || slash > percent) return "";
  if (slash == pattern) return "/";
  return std::string(pattern, slash);
}

}  // namespace

bool insert_pattern_rule(rule *r, bool override) {
  r->in_use = false;
  r->terminal = false;
  r->next = nullptr;
  rule *previous = nullptr;
  rule *existing = rule_store.pattern_rules;
  while (existing && !identical(existing, r)) {
    previous = existing;
    existing = existing->next;
  }
  if (existing && !override) {
    free_rule(r);
    return false;
  }
  if (existing) {
    unlink_rule(previous, existing);
    free_rule(existing);
  }
  append(r);
  return true;
}

void count_rule_limits() {
  rule_store.num_pattern_rules = 0;
  rule_store.max_rule_targets = 0;
  rule_store.max_rule_prereqs = 0;
  rule_store.max_prereq_pattern_length = 0;
  for (rule *r = rule_store.pattern_rules; r; r = r->next) {
    ++rule_store.num_pattern_rules;
    if (r->target_count > rule_store.max_rule_targets)
      rule_store.max_rule_targets = r->target_count;
    unsigned prereq_count = 0;
    for (prereq_link *d = r->prereqs; d; d = d->next) {
      ++prereq_count;
      const char *name = prereq_name(d);
      size_t length = strlen(name);
      if (length > rule_store.max_prereq_pattern_length)
        rule_store.max_prereq_pattern_length = length;
      // Entering the directory in the cache now lists it before the
      // searches ask about its names, and shows it in the -p section.
      std::string directory = pattern_directory(name);
      if (!directory.empty()) dir_file_exists(directory.c_str(), "");
    }
    if (prereq_count > rule_store.max_rule_prereqs)
      rule_store.max_rule_prereqs = prereq_count;
  }
}
