// The pattern-rule store: every implicit rule the program knows, in the
// one ordered list that implicit search walks.  Rules arrive from three
// sources, in this order: pattern rules of the makefiles (while reading),
// suffix rules converted to patterns (after reading) and the built-in
// rules (last).  Also the built-in defaults: the suffix list, the built-in
// suffix rules, the built-in pattern and terminal rules and the default
// variables of the tools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/file.h"

// One pattern rule.  It owns its three arrays and its prerequisite list;
// the target texts (interned) and the recipe (shared with suffix-rule
// records and other rules) are not its own.
struct rule {
  rule *next;
  const char **targets;  // each with one '%'
  unsigned *target_lengths;
  const char **target_suffixes;  // just after each target's '%'
  prereq_link *prereqs;          // unresolved patterns, in order
  commands *recipe;              // or null
  uint16_t target_count;
  bool terminal;   // written with "::": its prerequisites must exist
  bool in_use;     // being tried; a nested search leaves it alone
  uint32_t order;  // when it was appended: list order among the installed
};

// Process-wide state of the store.
struct rule_store_state {
  rule *pattern_rules = nullptr;
  rule *last_pattern_rule = nullptr;
  // The limits over all rules, computed by count_rule_limits once the last
  // rule is in; implicit search sizes its working storage from them and
  // raises max_rule_prereqs when second expansion yields more names.
  unsigned num_pattern_rules = 0;
  unsigned max_rule_targets = 0;
  unsigned max_rule_prereqs = 0;
  size_t max_prereq_pattern_length = 0;
  // Counts every change of the list, so that what was learnt from the
  // rules (failed searches remembered) can tell it is out of date.
  unsigned long generation = 0;
  // The installed rules whose targets are all one text, by that text, in
  // list order: only such a rule can be identical to a new one, so an
  // insertion looks there instead of comparing with every rule.
  std::unordered_map<std::string_view, std::vector<rule *>> by_target;
  uint32_t appended = 0;  // rules appended so far: the next `order`
};
extern rule_store_state rule_store;

// Forgets every rule (they are not freed) and the limits.
void clear_pattern_rules();

// A rule with `count` targets taken from `targets` (interned texts); the
// arrays are its own, `target_suffixes` still unset.
rule *new_rule(const char **targets, unsigned count, prereq_link *prereqs,
               commands *recipe);
// Frees the rule's arrays, its prerequisite list and the rule itself.
void free_rule(rule *r);
// Appends `r`.  An identical rule already in the list (a target of `r`
// that all of its targets equal, and the same prerequisite names in the
// same order) is replaced when `override` is set (the new rule goes to the
// end); otherwise `r` is freed.  True when `r` was installed.
bool insert_pattern_rule(rule *r, bool override);

// Target pattern «%T» (or «(%.o)» when `target_suffix` is null) with the
// prerequisite «%S» (none when `source_suffix` is null), not terminal,
// never replacing an identical rule.
void suffix_rule_to_pattern(const char *target_suffix,
                            const char *source_suffix, commands *recipe);
// Converts every suffix rule among the known suffixes (the prerequisites
// of .SUFFIXES), after the makefiles were read.
void suffix_rules_to_patterns();
// Computes the limits over the installed rules and enters in the directory
// cache the directories their prerequisite patterns name.
void count_rule_limits();

// ---- Built-in defaults (nothing of them under -r, resp. -R) ---------------

// Enters .SUFFIXES (files.suffixes_file) with the default suffix list and
// defines SUFFIXES.
void enter_default_suffixes();
// The built-in suffix rules as file records with recipes («.c.o» ...).
void enter_builtin_suffix_rules();
// The built-in pattern rules, then the built-in terminal rules.
void enter_builtin_pattern_rules();
// The default variables of the tools (CC, COMPILE.c, ...).
void define_tool_variables();
// Removes those default variables that still have their default origin.
void remove_tool_variables();
// A makefile's MAKEFLAGS may turn -r and -R on after the defaults were
// installed.  `had_no_builtin_rules` and `had_no_builtin_variables` are
// the two settings as they were before the makefiles' switches were
// decoded.  -R implies -r here as on the command line.  When -r came on,
// the built-in suffix list is emptied (if .SUFFIXES still holds it) and
// SUFFIXES becomes empty; when -R came on, the default variables are
// removed.
void apply_builtin_switches_from_makefiles(bool had_no_builtin_rules,
                                           bool had_no_builtin_variables);

// The -p section "# Implicit Rules".
void print_rules_section();
