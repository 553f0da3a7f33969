// The directives of the evaluation loop other than conditionals and
// assignments: export, unexport, vpath, include, -include, sinclude, load
// and -load.  Each ends the pending rule first.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "output/messages.h"
#include "read/conditionals.h"
#include "read/eval_state.h"
#include "read/read_makefile.h"
#include "read/reader_hooks.h"
#include "read/reader_state.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/text.h"
#include "vars/expand.h"
#include "vars/name_sequence.h"
#include "vars/variable.h"

namespace {

// «export NAMES» / «unexport NAMES»; bare, they switch exporting of every
// variable on or off.
void export_directive(eval_state *state, bool exporting, char *rest) {
  if (*rest == '\0') {
    set_export_all_variables(exporting);
    return;
  }
  // The names are expanded once into a local copy, and each word of it names one variable.
  std::string names = expand(rest);
  const char *cursor = names.c_str();
  size_t length;
  while (const char *name = next_word(&cursor, &length)) {
    variable *v = find_variable(name, length);
    // A name that is not yet defined is created empty with origin makefile, so that there is a
    // variable to carry the export state.
    if (!v)
      v = define_in_set(name, length, "", origin_makefile, false, nullptr,
                        &state->source->location);
    set_export_state(v, exporting ? export_always : export_never);
  }
}

// With no words the pattern stays null, and with a single word the directories stay null. The
// pattern is freed here only when there is no hook to pass it to.
void vpath_line(char *rest) {
  std::string text = expand(rest);
  const char *cursor = text.c_str();
  size_t length;
  char *pattern = nullptr;
  const char *directories = nullptr;
  if (const char *word = next_word(&cursor, &length)) {
    pattern = xstrndup(word, length);
    const char *after = skip_blanks(cursor);
    if (*after) directories = after;
  }
  if (read_hooks.vpath_directive)
    read_hooks.vpath_directive(pattern, directories);
  else
    free(pattern);
}

// complain is true only for plain include. For -include and sinclude, read_dont_care is set and
// failures are not reported. errno is read right after the failing call, so the message gives its
// cause.
void include_line(eval_state *state, bool complain, char *rest) {
  char *text = expand_to_new(rest, nullptr);
  char *cursor = text;
  std::vector<const char *> names;
  parse_name_list(&cursor, cc_end, seq_no_archive, &names);
  free(text);
  makefile_location where = state->source->location;
  unsigned flags = read_included | read_no_tilde;
  if (!complain) flags |= read_dont_care;
  // A makefile included where the default goal may not be set cannot set it either.
  if (!state->may_set_default_goal) flags |= read_no_default_goal;
  // An included file has its own nesting: a conditional cannot be opened
  // in one file and closed in another.
  conditional_stack fresh;
  conditional_stack *saved = install_fresh_conditionals(&fresh);
  for (const char *name : names)
    if (!read_included_makefile(name, flags) && complain)
      error(&where, "%s: %s", name, host_error_text(errno));
  // The caller's stack comes back after every name has been read, so conditionals it has open are
  // untouched by the included files.
  restore_conditionals(&fresh, saved);
}

// Without a loader every named object fails to load.
void load_line(eval_state *state, bool no_error, char *rest) {
  const makefile_location *where = &state->source->location;
  // The hook receives the text unexpanded and handles failure reporting itself.
  if (read_hooks.load_directive) {
    read_hooks.load_directive(rest, no_error, where);
    return;
  }
  char *text = expand_to_new(rest, nullptr);
  char *cursor = text;
  auto *names = static_cast<name_item *>(parse_name_sequence(
      &cursor, sizeof(name_item), cc_end, nullptr, seq_no_archive));
  free(text);
  // Only the first name is reported, since fatal stops the run; with -load the names are parsed
  // and dropped.
  if (names && !no_error) fatal(where, "%s: failed to load", names->name);
  free_chain(names);
}

enum directive_kind {
  d_export,
  d_unexport,
  d_vpath,
  d_include,
  d_dash_include,
  d_sinclude,
  d_load,
  d_dash_load,
  d_none
};

// Kept in the same order as directive_kind up to d_none, because find_directive turns the index
// straight into the kind.
constexpr std::string_view directive_words[] = {
    "export",   "unexport", "vpath", "include",
    "-include", "sinclude", "load",  "-load"};

directive_kind find_directive(const char *word, size_t length) {
  std::string_view text(word, length);
  for (int i = 0; i < d_none; ++i)
    if (directive_words[i] == text) return static_cast<directive_kind>(i);
  return d_none;
}

}  // namespace

bool is_directive_word(const char *word, size_t length) {
  return find_directive(word, length) != d_none;
}

bool eval_directive(eval_state *state, const char *word, size_t length,
                    char *rest) {
  directive_kind which = find_directive(word, length);
  if (which == d_none) return false;
  // Every directive ends the pending rule first, so a recipe-prefixed line after, say, an include
  // no longer attaches to the rule before it.
  record_pending_rule(state);
  switch (which) {
    case d_export:
    case d_unexport:
      export_directive(state, which == d_export, rest);
      break;
    case d_vpath:
      vpath_line(rest);
      break;
    case d_include:
    case d_dash_include:
    case d_sinclude:
      include_line(state, which == d_include, rest);
      break;
    // The default case covers load and -load, and only -load stays silent on failure.
    default:
      load_line(state, which == d_dash_load, rest);
      break;
  }
  return true;
}
