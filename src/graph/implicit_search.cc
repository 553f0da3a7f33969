// Implicit rule search: the candidates that match the name are tried in
// order, first with prerequisites that exist or are mentioned, then again
// allowing prerequisites that other rules can make as intermediate files.
#include "graph/implicit_search.h"

#include <cstring>
#include <vector>

#include "graph/implicit_search_internal.h"
#include "output/debug_print.h"
#include "support/settings.h"

namespace {

unsigned rules_being_tried = 0;

// The lists of finished searches, kept for the next ones: a search then
// allocates nothing while its lists fit those of an earlier one.  Nested
// searches each take their own.
struct search_lists {
  std::vector<std::vector<rule_candidate>> candidates;
  std::vector<std::vector<prerequisite_slot>> slots;
};

search_lists spare_lists;

template <typename item>
void take_spare(std::vector<std::vector<item>> &spare,
                std::vector<item> &list) {
  if (spare.empty()) return;
  list = std::move(spare.back());
  spare.pop_back();
}

// Keeps the lists of a search that is over.
struct lists_returned {
  implicit_search &search;
  ~lists_returned() {
    search.candidates.clear();
    search.slots.clear();
    spare_lists.candidates.push_back(std::move(search.candidates));
    spare_lists.slots.push_back(std::move(search.slots));
  }
};

// Recomputes the current candidate's stem into search.stem; false (with
// the debug line) when it is too long.
bool take_stem(implicit_search &search) {
  const rule_candidate &c = *search.current;
  target_match match;
  match_target_pattern(search.name, search.length, search.directory_length, c.r,
                       c.target_index, host(), &match);
  if (match.stem_length > max_stem_length) {
    debug_print(debug_implicit, search.depth, "Stem too long: '%.*s'.\n",
                static_cast<int>(match.stem_length), match.stem);
    return false;
  }
  debug_print(debug_implicit, search.depth,
              "Trying pattern rule with stem '%.*s'.\n",
              static_cast<int>(match.stem_length), match.stem);
  size_t stem_offset = static_cast<size_t>(match.stem - search.name);
  search.stem_run_offset = memo_untracked;
  if (search.run_offset != memo_untracked) {
    if (search.run_offset >= stem_offset &&
        search.run_offset <= stem_offset + match.stem_length)
      search.stem_run_offset = search.run_offset - stem_offset;
    else
      implicit_memo_give_up();
  }
  memcpy(search.stem, match.stem, match.stem_length);
  search.stem[match.stem_length] = '\0';
  search.stem_length = match.stem_length;
  return true;
}

// Tries the current candidate; true when it was applied.
bool try_candidate(implicit_search &search) {
  if (!take_stem(search)) return false;
  rule *r = search.current->r;
  search.slots.clear();
  if (!r->prereqs) {
    apply_rule(search);
    return true;
  }
  file *f = search.target;
  const char *saved_stem = f->stem;
  f->stem = search.stem;
  r->in_use = true;
  ++rules_being_tried;
  bool fits = try_rule_prerequisites(search);
  --rules_being_tried;
  f->stem = saved_stem;
  r->in_use = false;
  if (fits) {
    apply_rule(search);
    return true;
  }
  discard_slots(search);
  return false;
}

bool try_candidates(implicit_search &search) {
  for (int pass = 0; pass < 2; ++pass) {
    search.allow_intermediates = pass == 1;
    for (rule_candidate &c : search.candidates) {
      if (!c.r) continue;
      if (search.allow_intermediates && c.r->terminal) continue;
      search.current = &c;
      if (try_candidate(search)) return true;
    }
  }
  return false;
}

}  // namespace

unsigned rules_in_use() { return rules_being_tried; }

bool search_pattern_rules(file *f, bool archive, unsigned depth,
                          unsigned level) {
  implicit_search search;
  take_spare(spare_lists.candidates, search.candidates);
  take_spare(spare_lists.slots, search.slots);
  lists_returned give_back{search};
  search.target = f;
  search.depth = depth;
  search.level = level;
  search.name = archive ? strchr(f->name, '(') : f->name;
  search.run_offset = implicit_memo_take_offset();
  if (archive) search.run_offset = memo_untracked;
  search.length = strlen(search.name);
  search.directory_length =
      archive || split_archive_member(search.name, nullptr, nullptr)
          ? 0
          : directory_part_length(search.name, search.length, host());
  if (!collect_candidates(search)) return false;
  return try_candidates(search);
}

bool find_implicit_rule(file *f, unsigned depth) {
  debug_print(debug_implicit, depth, "Looking for an implicit rule for '%s'.\n",
              f->name);
  if (implicit_memo_begin(f)) return false;
  bool found = search_pattern_rules(f, false, depth, 0);
  implicit_memo_end(found);
  if (found) return true;
  if (!split_archive_member(f->name, nullptr, nullptr)) return false;
  debug_print(debug_implicit, depth,
              "Looking for archive-member implicit rule for '%s'.\n", f->name);
  return search_pattern_rules(f, true, depth, 0);
}
