// The state one run of the evaluation loop carries between lines, shared by
// the loop, the directive handlers and the rule-line reader.
#pragma once
#include <string>

#include "read/line_source.h"

struct name_item;

// The rule whose recipe lines are being collected.
struct pending_rule {
  name_item *targets = nullptr;
  const char *pattern = nullptr;
  const char *pattern_percent = nullptr;
  std::string prerequisites;  // trimmed; empty when there are none
  bool double_colon = false;
  unsigned long targets_line = 0;
  unsigned long recipe_line = 0;
  std::string recipe;  // lines without their prefix, each ending in '\n'
  char recipe_prefix = '\t';
};

struct eval_state {
  line_source *source;
  bool may_set_default_goal;
  pending_rule rule;
  bool no_targets = false;         // recipe lines are dropped until the
                                   // next non-recipe line
  bool ignoring = false;           // a conditional is false
  bool in_ignored_define = false;  // inside a define being skipped
  std::string line_copy;           // working copy of the current line
  std::string rule_text;           // a rule line's text after its colon
};

// Records the pending rule, if any, and starts afresh.
void record_pending_rule(eval_state *state);

// A line that is no assignment, conditional or directive: a rule line, a
// line that expands to nothing, or an error.  `raw` is the line as read.
void eval_rule_line(eval_state *state, char *raw);

// Reads `raw` when it is a rule line as most are written: one colon, and
// nothing else that any other kind of line, or the general reading of rule
// lines, would act on.  False, having changed nothing, for any other line.
bool eval_plain_rule_line(eval_state *state, char *raw);

// Whether the word is one of the directives eval_directive carries out.
bool is_directive_word(const char *word, size_t length);
// The directives of the evaluation loop, by first word; false when `word`
// names none of them.
bool eval_directive(eval_state *state, const char *word, size_t length,
                    char *rest);
