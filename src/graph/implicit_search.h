// Implicit rule search: finding a pattern rule that can make a file that
// has no recipe, and applying it (recipe, stem, prerequisites, intermediate
// files, the other targets of the rule).
#pragma once
#include <cstddef>

#include "graph/file.h"
#include "graph/rule_store.h"
#include "support/host/host.h"

// Looks for a rule for `f`, then, for an archive-member name, for a rule
// for the member part «(member)».  Debug lines (--debug=i) are indented by
// `depth`.  True when a rule was found and applied.
bool find_implicit_rule(file *f, unsigned depth);
// One search: with `archive`, the part of the name from its first '('
// is matched.  `level` counts the nesting through intermediate files.
bool search_pattern_rules(file *f, bool archive, unsigned depth,
                          unsigned level);

// ---- Matching a name against a target pattern -------------------------------

// The length of the directory part of a name, its final separator
// included; 0 when it has none (no separator, or the separator is the
// last character).  A drive «C:» counts where the host has drive letters.
size_t directory_part_length(const char *name, size_t length,
                             const host_conventions &conventions);

// How a target pattern matched a name.
struct target_match {
  const char *stem;          // within the name
  size_t stem_length;        // without the directory part when set aside
  bool directory_set_aside;  // matched against the name without its
                             // directory part (the pattern names none)
};

// Matches `name` (length `length`, directory part `directory_length`, 0
// for none) against target `index` of `r`.  A pattern that names no
// directory of its own is matched against the name without its directory
// part, which then goes back in front of the stem.  The stem is never
// empty unless the directory was set aside.
bool match_target_pattern(const char *name, size_t length,
                          size_t directory_length, const rule *r,
                          unsigned index, const host_conventions &conventions,
                          target_match *match);
