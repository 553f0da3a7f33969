// Built lazily, one list per last character, and thrown away whenever the
// rule list changes (its generation counter moves).
#include "graph/pattern_index.h"

#include "graph/rule_store.h"

namespace {

constexpr unsigned anything_slot = 256;

struct pattern_index_state {
  unsigned long generation = 0;
  bool built[anything_slot + 1] = {};
  std::vector<indexed_target> lists[anything_slot + 1];

  void reset() {
    generation = rule_store.generation;
    for (unsigned slot = 0; slot <= anything_slot; ++slot) {
      built[slot] = false;
      lists[slot].clear();
    }
  }
};

pattern_index_state index;

// Whether target `i` of `r` belongs in the list of `slot`.
bool belongs(const rule *r, unsigned i, unsigned slot) {
  unsigned length = r->target_lengths[i];
  if (slot == anything_slot) return length == 1;
  char last = r->targets[i][length - 1];
  return length > 1 && (last == '%' || last == static_cast<char>(slot));
}

const std::vector<indexed_target> &list_for(unsigned slot) {
  if (index.generation != rule_store.generation) index.reset();
  std::vector<indexed_target> &list = index.lists[slot];
  if (!index.built[slot]) {
    for (rule *r = rule_store.pattern_rules; r; r = r->next)
      for (unsigned i = 0; i < r->target_count; ++i)
        if (belongs(r, i, slot)) list.push_back({r, i});
    index.built[slot] = true;
  }
  return list;
}

}  // namespace

const std::vector<indexed_target> &specific_targets_ending_in(char last) {
  return list_for(static_cast<unsigned char>(last));
}

const std::vector<indexed_target> &match_anything_targets() {
  return list_for(anything_slot);
}

void pattern_index_reset() { index.reset(); }
