// The evaluation loop.  Each logical line is classified in a fixed order:
// recipe line of the pending rule, assignment or define (with directive
// prefixes), conditional, directive, rule line.
#include "read/eval_lines.h"

#include <cstring>

#include "output/messages.h"
#include "read/conditionals.h"
#include "read/define_block.h"
#include "read/directive_prefixes.h"
#include "read/eval_state.h"
#include "read/line_text.h"
#include "read/read_makefiles.h"
#include "read/reader_state.h"
#include "support/char_class.h"
#include "support/interrupt.h"
#include "support/settings.h"
#include "support/text.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"
#include "vars/hooks.h"
#include "vars/stack_room.h"
#include "vars/variable.h"

namespace {

char *skip_byte_order_mark(line_source *source, char *line) {
  // Only the first line of a source is checked, for the three-byte UTF-8 byte order mark; a
  // non-zero strncmp means it is absent.
  if (source->location.line_number != 1 || strncmp(line, "\xEF\xBB\xBF", 3))
    return line;
  if (settings.debug_level & debug_basic) {
    if (source->location.file_name)
      message(false, "Skipping UTF-8 BOM in makefile '%s'",
              source->location.file_name);
    else
      message(false, "Skipping UTF-8 BOM in makefile buffer");
  }
  return line + 3;
}

// A line beginning with the recipe prefix while a rule is open; true when
// it was taken (or dropped) as a recipe line.
bool take_recipe_line(eval_state *state, const char *line) {
  if (*line != vars.current_recipe_prefix) return false;
  // After a rule line that defined no targets, its recipe lines are swallowed without effect.
  if (state->no_targets) return true;
  // With no rule open, a prefixed line falls through and is read like any other line.
  if (!state->rule.targets) return false;
  // Inside a false conditional the line still belongs to the rule, so it is consumed but not
  // added.
  if (!state->ignoring) {
    // recipe_line records the line number of the first recipe line only.
    if (state->rule.recipe.empty())
      state->rule.recipe_line = state->source->location.line_number;
    state->rule.recipe += line + 1;
    state->rule.recipe += '\n';
  }
  return true;
}

// Assignments, define and undefine, with their prefixes; false when the line
// is none of them.
bool take_assignment(eval_state *state, const directive_prefixes &prefixes) {
  if (!(prefixes.bits & prefix_assignment)) return false;
  // A skipped line has no effect at all, not even ending the pending rule.
  if (state->ignoring) {
    // Setting in_ignored_define makes eval_one_line pass over the skipped define's body up to its
    // endef, so no line in it is read as a directive or conditional.
    if (prefixes.bits & prefix_define) state->in_ignored_define = true;
    return true;
  }
  // An assignment that is carried out ends the pending rule, so later recipe-prefixed lines no
  // longer attach to it.
  record_pending_rule(state);
  line_source *source = state->source;
  variable_origin origin =
      (prefixes.bits & prefix_override) ? origin_override : origin_makefile;
  variable *v = nullptr;
  if (prefixes.bits & prefix_undefine) {
    do_undefine(prefixes.rest, origin, &source->location);
  } else if (prefixes.bits & prefix_define) {
    v = read_define(prefixes.rest, origin, source);
  } else {
    v = carry_out_assignment(&source->location, prefixes.assignment, origin,
                             false);
  }
  // undefine leaves v null, so export and private apply only to define and plain assignments.
  if (v && (prefixes.bits & prefix_export)) set_export_state(v, export_always);
  if (v && (prefixes.bits & prefix_private)) v->is_private = 1;
  return true;
}

void eval_one_line(eval_state *state, char *raw) {
  raw = skip_byte_order_mark(state->source, raw);
  if (*raw == '\0') return;
  if (take_recipe_line(state, raw)) return;
  // The fast path sees the raw line before any copy is made, and it changes nothing when it
  // declines.
  if (eval_plain_rule_line(state, raw)) return;

  // Joining lines and stripping comments work on a copy, because eval_rule_line later takes the
  // line as read.
  state->line_copy.assign(raw);
  char *line = state->line_copy.data();
  join_continued_lines(line);
  // Most lines have no '#' at all: one fast search settles that.
  if (strchr(line, '#')) strip_comment(line);
  while (is_space(*line)) ++line;

  directive_prefixes prefixes = parse_directive_prefixes(line);
  if (take_assignment(state, prefixes)) return;
  line = prefixes.rest;
  if (*line == '\0') return;
  size_t length = static_cast<size_t>(word_end(line) - line);
  char *rest = skip_blanks(line + length);

  // Inside a skipped define only a bare endef matters; conditional words in the body must not
  // touch the stack.
  if (state->in_ignored_define) {
    if (length == 5 && strncmp(line, "endef", 5) == 0 && *rest == '\0')
      state->in_ignored_define = false;
    return;
  }
  int conditional =
      conditional_directive(line, length, &state->source->location);
  if (conditional == -1)
    fatal(&state->source->location, "invalid syntax in conditional");
  // Conditionals are processed even while ignoring, so nesting stays tracked, and `ignoring` then
  // reflects the whole stack.
  if (conditional != -2) {
    state->ignoring = conditional == 1;
    return;
  }
  // Directives and rule lines in a skipped branch have no effect.
  if (state->ignoring) return;
  if (eval_directive(state, line, length, rest)) return;
  eval_rule_line(state, raw);
}

}  // namespace

void eval_lines(line_source *source, bool may_set_default_goal) {
  eval_state state;
  state.source = source;
  state.may_set_default_goal = may_set_default_goal;
  // The prerequisite buffer is borrowed from reader.spare_text and handed back at the end, so its
  // allocation is reused across sources.
  state.rule.prerequisites.swap(reader.spare_text);
  while (next_logical_line(source) >= 0) {
    // A pending interrupt is acted on between lines, never in the middle of one.
    act_on_pending_interrupt();
    eval_one_line(&state, source->line);
  }
  // Conditionals still open at the end are fatal, before the last rule is recorded.
  if (reader.conditionals->depth != 0)
    fatal(&source->location, "missing 'endif'");
  record_pending_rule(&state);
  state.rule.prerequisites.swap(reader.spare_text);
}

void eval_text(char *text, const makefile_location *where) {
  check_stack_room_for_reading(where ? where : expansion.current_location,
                               "eval");
  makefile_location location{nullptr, 1};
  if (where)
    location = *where;
  else if (expansion.current_location)
    location = *expansion.current_location;
  line_source source;
  open_string_source(&source, text, location);
  const makefile_location *saved_location = expansion.current_location;
  // Messages from expansions during the eval name positions in the evaluated text; the outer
  // location is restored afterwards.
  expansion.current_location = &source.location;
  conditional_stack fresh;
  // A fresh stack keeps conditionals opened in the text from pairing with the caller's own.
  conditional_stack *saved = install_fresh_conditionals(&fresh);
  // Evaluated text may set the default goal.
  eval_lines(&source, true);
  restore_conditionals(&fresh, saved);
  expansion.current_location = saved_location;
}

void reader_setup() {
  // The hook passes no location, so eval_text falls back to the current expansion's location.
  vars_hooks.eval_text = [](char *text) { eval_text(text, nullptr); };
}
