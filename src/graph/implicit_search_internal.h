// The working records of one implicit search, shared by its phases:
// collecting the candidate rules, trying their prerequisites, applying the
// rule that fits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graph/implicit_memo.h"
#include "graph/implicit_search.h"
#include "output/messages.h"
#include "support/member_name.h"
#include "support/settings.h"

// One target pattern that matched the name.
struct rule_candidate {
  rule *r;  // null once ruled out
  unsigned target_index;
  unsigned stem_length;  // as matched against the whole name: the order
                         // (a cached list keeps that of its first name)
  unsigned order;        // position found: the tie-break
  bool directory_set_aside;
};

// One prerequisite accepted while a rule is tried.
struct prerequisite_slot {
  const char *name;     // interned, as written (not a search-path name)
  const char *pattern;  // for an intermediate file: the target pattern of
                        // the rule that makes it
  file *intermediate;   // the record a nested search filled, or null
  bool order_only;
  file *mentioned;  // the database's record of the name, when it was met
};

// The longest stem a rule is tried with.
constexpr size_t max_stem_length = 1023;

// One search, from matching to applying.
struct implicit_search {
  file *target = nullptr;
  unsigned depth = 0;
  unsigned level = 0;
  const char *name = nullptr;  // what is matched: the name or «(member)»
  size_t length = 0;
  size_t directory_length = 0;  // of the directory part; 0 for none
  // Where the run of stem characters that a recorded search follows
  // (implicit_memo.h) sits in the name and in the current stem.
  size_t run_offset = memo_untracked;
  size_t stem_run_offset = memo_untracked;
  std::vector<rule_candidate> candidates;
  // The candidate being tried and its stem (without the directory part
  // when that was set aside).
  rule_candidate *current = nullptr;
  char stem[max_stem_length + 1];  // written by each candidate tried
  size_t stem_length = 0;
  bool allow_intermediates = false;  // the second pass
  std::vector<prerequisite_slot> slots;
  // Second expansion: the target's scope and automatic variables are set
  // up once; $* is redefined for each later rule.
  bool scope_ready = false;
  const rule_candidate *stem_defined_for = nullptr;
  // Which names the target's own prerequisites may have, when there are
  // too many to walk for every name tried: a bit per hash of each, set
  // when the list is first walked in vain.
  std::vector<uint64_t> listed_filter;
};

// How many rules are being tried by the searches in progress (each is
// left alone by the searches nested in it).
unsigned rules_in_use();

// Fills search.candidates with the rules whose target patterns match, sorted
// by stem length (stable), match-anything rules ruled out when a specific
// rule matched.  False when there is none.
bool collect_candidates(implicit_search &search);

// Tries the prerequisites of the current candidate's rule, filling
// search.slots; false when one of them cannot be had.
bool try_rule_prerequisites(implicit_search &search);

// The directory part of the name as text ("" when it was not set aside).
std::string set_aside_directory(const implicit_search &search);

// Applies the current candidate: recipe, stem, prerequisites from the
// slots, intermediate files, also-made targets.
void apply_rule(implicit_search &search);

// Frees what a failed attempt left in the slots (nested records).
void discard_slots(implicit_search &search);
