// The list of pattern-specific assignments, kept from the shortest pattern
// to the longest so that more specific patterns are applied later and win.
#include <cstring>

#include "graph/target_variables.h"
#include "support/memory.h"

namespace {

constexpr size_t indexed_lengths = 256;

// The link after which a pattern of `length` bytes goes: behind the last
// record that is not longer, or null for the head of the list.
pattern_assignment *insertion_point(size_t length) {
  if (length < indexed_lengths &&
      vars.last_pattern_assignment_by_length[length])
    return vars.last_pattern_assignment_by_length[length];
  pattern_assignment *before = nullptr;
  for (pattern_assignment *p = vars.pattern_assignment_list;
       p && p->target_length <= length; p = p->next)
    before = p;
  return before;
}

}  // namespace

pattern_assignment *add_pattern_assignment(const char *pattern,
                                           const char *percent) {
  size_t length = strlen(pattern);
  auto *record =
      static_cast<pattern_assignment *>(xcalloc(sizeof(pattern_assignment)));
  record->target = pattern;
  record->suffix = percent + 1;
  record->target_length = static_cast<uint32_t>(length);
  pattern_assignment *before = insertion_point(length);
  pattern_assignment **link =
      before ? &before->next : &vars.pattern_assignment_list;
  record->next = *link;
  *link = record;
  if (length < indexed_lengths)
    vars.last_pattern_assignment_by_length[length] = record;
  return record;
}

pattern_assignment *next_matching_pattern_assignment(
    const pattern_assignment *previous, const char *name) {
  size_t name_length = strlen(name);
  pattern_assignment *p =
      previous ? previous->next : vars.pattern_assignment_list;
  for (; p; p = p->next) {
    if (p->target_length > name_length) continue;
    size_t prefix_length = static_cast<size_t>(p->suffix - 1 - p->target);
    size_t suffix_length = strlen(p->suffix);
    // The length test leaves room for the prefix, the suffix and at least
    // one byte of stem between them, so the two never overlap.
    if (memcmp(name, p->target, prefix_length) == 0 &&
        memcmp(name + name_length - suffix_length, p->suffix, suffix_length) ==
            0)
      return p;
  }
  return nullptr;
}
