// Matching a name against the target patterns of every rule: the
// candidates of an implicit search, in the order they are tried.
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "graph/implicit_search_internal.h"
#include "graph/pattern_index.h"
#include "output/debug_print.h"

namespace {

bool is_separator(char c, const host_conventions &conventions) {
  return c == '/' || (c == '\\' && conventions.backslash_separates);
}

// A pattern with a directory of its own («src/%.o», «C:%.o») is matched
// against the whole name.
bool pattern_names_directory(const char *pattern,
                             const host_conventions &conventions) {
  if (conventions.drive_letters &&
      isalpha(static_cast<unsigned char>(pattern[0])) && pattern[1] == ':')
    return true;
  for (const char *p = pattern; *p; ++p)
    if (is_separator(*p, conventions)) return true;
  return false;
}

bool is_match_anything(const rule *r, unsigned index) {
  return r->target_lengths[index] == 1;
}

bool has_match_anything_target(const rule *r) {
  for (unsigned i = 0; i < r->target_count; ++i)
    if (is_match_anything(r, i)) return true;
  return false;
}

// A quick test before the full match, which most patterns fail on their
// last character: a pattern that ends in its suffix needs the name to end
// in the same character.
bool last_character_may_match(const implicit_search &search, const rule *r,
                              unsigned index) {
  unsigned length = r->target_lengths[index];
  if (length > search.length) return false;
  char last = r->targets[index][length - 1];
  return last == '%' || last == search.name[search.length - 1];
}

}  // namespace

size_t directory_part_length(const char *name, size_t length,
                             const host_conventions &conventions) {
  const char *end = nullptr;
  const bool backslash = conventions.backslash_separates;
  for (const char *p = name + length; p > name;) {
    char c = *--p;
    if (c == '/' || (backslash && c == '\\')) {
      end = p;
      break;
    }
  }
  if (!end && conventions.drive_letters && length >= 2 && name[1] == ':')
    end = name + 1;
  if (!end || end == name + length - 1) return 0;
  return static_cast<size_t>(end - name) + 1;
}

bool match_target_pattern(const char *name, size_t length,
                          size_t directory_length, const rule *r,
                          unsigned index, const host_conventions &conventions,
                          target_match *match) {
  const char *target = r->targets[index];
  size_t target_length = r->target_lengths[index];
  if (target_length > length) return false;
  const char *suffix = r->target_suffixes[index];
  size_t prefix_length = static_cast<size_t>(suffix - 1 - target);
  size_t suffix_length = target_length - prefix_length - 1;
  const char *stem = name + prefix_length;
  size_t stem_length = length - target_length + 1;
  const char *prefix_at = name;
  bool aside =
      directory_length > 0 && !pattern_names_directory(target, conventions);
  if (aside) {
    if (stem_length < directory_length) return false;
    stem += directory_length;
    stem_length -= directory_length;
    prefix_at += directory_length;
  }
  // Most patterns fail on their suffix: it goes first.
  if (memcmp(stem + stem_length, suffix, suffix_length) != 0) return false;
  if (memcmp(prefix_at, target, prefix_length) != 0) return false;
  *match = {stem, stem_length, aside};
  return true;
}

namespace {

// Adds target `i` of `r` when it matches; true when it matched.
bool consider(implicit_search &search, rule *r, unsigned i) {
  // A rule with prerequisites and no recipe only cancels another.
  if ((r->prereqs && !r->recipe) || r->in_use) return false;
  // Only a terminal rule makes anything out of anything for a file that is
  // itself an intermediate.
  if (search.level > 0 && is_match_anything(r, i) && !r->terminal) return false;
  target_match match;
  if (is_match_anything(r, i)) {
    // «%» matches any name, set aside from its directory part.
    match.directory_set_aside = search.directory_length > 0;
  } else if (!last_character_may_match(search, r, i) ||
             !match_target_pattern(search.name, search.length,
                                   search.directory_length, r, i, host(),
                                   &match)) {
    return false;
  }
  // The rules made for every known suffix have neither prerequisites nor
  // recipe: they only count as a specific match.
  if (!r->prereqs && !r->recipe) return true;
  unsigned stem_length =
      static_cast<unsigned>(search.length - r->target_lengths[i] + 1);
  auto order = static_cast<unsigned>(search.candidates.size());
  search.candidates.push_back(
      {r, i, stem_length, order, match.directory_set_aside});
  return true;
}

// Stable by stem length, shortest first; the lists are short and mostly in
// order already, and nothing is allocated.
void sort_by_stem_length(std::vector<rule_candidate> &candidates) {
  for (size_t i = 1; i < candidates.size(); ++i) {
    rule_candidate moving = candidates[i];
    size_t j = i;
    for (; j > 0 && candidates[j - 1].stem_length > moving.stem_length; --j)
      candidates[j] = candidates[j - 1];
    candidates[j] = moving;
  }
}

}  // namespace

namespace {

// The candidates found for each form of name (implicit_memo_form_key):
// names of one form match the same targets of the same rules in the same
// order, their stems differing only in length, so a tree of many sources
// collects them once per form instead of once per name.
struct candidate_cache_state {
  unsigned long generation = 0;
  std::unordered_map<std::string, std::vector<rule_candidate>> forms;
  // The form asked about last and its list (filled by then): names
  // searched in a row mostly share one.
  std::string key, last_key;
  std::vector<rule_candidate> *last = nullptr;
};

candidate_cache_state candidate_cache;

// The cached list for the form of the searched name, or null when the
// search cannot use one: nested searches and rules being tried change the
// candidates, and an archive member's part (or a bare name without a
// record) is not a form.
std::vector<rule_candidate> *cached_form(const implicit_search &search,
                                         bool *filled) {
  if (search.level > 0 || rules_in_use() > 0 || !search.target ||
      search.name != search.target->name)
    return nullptr;
  candidate_cache_state &cache = candidate_cache;
  if (!implicit_memo_form_key(search.name, &cache.key)) return nullptr;
  if (cache.generation != rule_store.generation) {
    cache.forms.clear();
    cache.last = nullptr;
    cache.generation = rule_store.generation;
  }
  if (cache.last && cache.key == cache.last_key) {
    *filled = true;
    return cache.last;
  }
  auto [at, added] = cache.forms.try_emplace(cache.key);
  *filled = !added;
  cache.last_key = cache.key;
  cache.last = &at->second;
  return cache.last;
}

// Fills search.candidates by matching every target pattern.
void match_all_targets(implicit_search &search) {
  bool specific_matched = false;
  const auto &specific =
      specific_targets_ending_in(search.name[search.length - 1]);
  const auto &anything = match_anything_targets();
  search.candidates.reserve(specific.size() + anything.size());
  for (const indexed_target &t : specific)
    if (consider(search, t.r, t.index)) specific_matched = true;
  sort_by_stem_length(search.candidates);
  for (const indexed_target &t : anything) consider(search, t.r, t.index);
  if (specific_matched)
    for (rule_candidate &c : search.candidates)
      if (!c.r->terminal && has_match_anything_target(c.r)) c.r = nullptr;
}

}  // namespace

// A stem matched by «%» is the whole name, longer than any other stem, so
// the match-anything targets come last in the sorted order: they are taken
// in a second walk, after the sort.
bool collect_candidates(implicit_search &search) {
  search.candidates.clear();
  // The rules being tried further up are left alone; every one of them
  // would have been met in the walk.
  for (unsigned i = 0; i < rules_in_use(); ++i)
    debug_print(debug_implicit, search.depth,
                "Avoiding implicit rule recursion.\n");
  if (search.length == 0) return false;
  bool filled = false;
  std::vector<rule_candidate> *cached = cached_form(search, &filled);
  if (cached && filled) {
    // The stem lengths stay those of the name the list was made for: they
    // only ordered the list, the same way for every name of the form.
    search.candidates = *cached;
  } else {
    match_all_targets(search);
    if (cached) *cached = search.candidates;
  }
  return !search.candidates.empty();
}
