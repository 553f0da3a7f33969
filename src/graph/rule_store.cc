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

// The one text all targets of `r` are, or null when they differ.
const char *uniform_target(const rule *r) {
  for (unsigned i = 1; i < r->target_count; ++i)
    if (strcmp(r->targets[i], r->targets[0]) != 0) return nullptr;
  return r->target_count ? r->targets[0] : nullptr;
}

// The first rule in the list that `r` would replace: one whose targets
// are all one text that is also a target of `r`, with the same
// prerequisites.
rule *find_identical(const rule *r) {
  rule *first = nullptr;
  for (unsigned i = 0; i < r->target_count; ++i) {
    auto found = rule_store.by_target.find(r->targets[i]);
    if (found == rule_store.by_target.end()) continue;
    for (rule *existing : found->second) {
      if (first && existing->order >= first->order) break;
      if (same_prerequisite_names(existing->prereqs, r->prereqs)) {
        first = existing;
        break;
      }
    }
  }
  return first;
}

void append(rule *r) {
  ++rule_store.generation;
  if (rule_store.last_pattern_rule)
    rule_store.last_pattern_rule->next = r;
  else
    rule_store.pattern_rules = r;
  rule_store.last_pattern_rule = r;
  r->order = rule_store.appended++;
  if (const char *target = uniform_target(r))
    rule_store.by_target[target].push_back(r);
}

void unlink_rule(rule *r) {
  ++rule_store.generation;
  rule *previous = nullptr;
  for (rule *at = rule_store.pattern_rules; at != r; at = at->next)
    previous = at;
  if (previous)
    previous->next = r->next;
  else
    rule_store.pattern_rules = r->next;
  if (rule_store.last_pattern_rule == r)
    rule_store.last_pattern_rule = previous;
  const char *target = uniform_target(r);
  if (!target) return;
  std::vector<rule *> &same = rule_store.by_target[target];
  for (auto at = same.begin(); at != same.end(); ++at)
    if (*at == r) {
      same.erase(at);
      break;
    }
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
  rule *existing = find_identical(r);
  if (existing && !override) {
    free_rule(r);
    return false;
  }
  if (existing) {
    unlink_rule(existing);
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
