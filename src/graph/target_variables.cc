// «targets: [prefixes] assignment» lines: a target's own variables and the
// pattern-specific assignments applied later to every matching file.
#include "graph/target_variables.h"

#include <cstdlib>
#include <cstring>

#include "graph/file.h"
#include "output/messages.h"
#include "read/directive_prefixes.h"
#include "read/reader_hooks.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"
#include "vars/name_sequence.h"

namespace {

[[noreturn]] void malformed(const makefile_location *where) {
  fatal(where, "Malformed target-specific variable definition");
}

// Marks a new target- or pattern-specific variable from the prefixes; a
// value the command line (or the environment under -e) gave the name wins
// unless the line said "override"; returns whether such a value was taken.
bool mark_target_variable(variable *v, unsigned prefix_bits,
                          variable_origin origin) {
  v->per_target = 1;
  v->is_private = (prefix_bits & prefix_private) ? 1 : 0;
  v->export_state =
      (prefix_bits & prefix_export) ? export_always : export_default;
  if (origin == origin_override) return false;
  variable *outer = find_variable(v->name, v->name_length);
  if (!outer || outer == v) return false;
  if (outer->origin != origin_environment_override &&
      outer->origin != origin_command_line)
    return false;
  set_variable_value(v, xstrndup(outer->value, outer->value_length),
                     outer->value_length);
  v->origin = outer->origin;
  v->recursive = outer->recursive;
  v->append = 0;
  return true;
}

void record_pattern_variable(const char *pattern, const char *percent,
                             char *text, variable_origin origin,
                             unsigned prefix_bits,
                             const makefile_location *where) {
  variable parsed{};
  if (where) parsed.defined_at = *where;
  if (!parse_assignment_expanded(text, &parsed)) malformed(where);
  pattern_assignment *p = add_pattern_assignment(pattern, percent);
  variable *v = &p->variable;
  v->defined_at = parsed.defined_at;
  v->name = parsed.name;
  v->name_length = parsed.name_length;
  v->flavor = parsed.flavor;
  v->origin = origin;
  // ":=" is expanded now, in the global scope; the others per file.
  char *value = parsed.flavor == flavor_simple
                    ? expand_to_new(parsed.value, nullptr)
                    : xstrdup(parsed.value);
  set_variable_value(v, value, strlen(value));
  v->recursive = parsed.flavor != flavor_simple;
  // A record is applied by its flavour: one that took over the command
  // line's value simply defines it, instead of adding to it again.
  if (mark_target_variable(v, prefix_bits, origin))
    v->flavor = v->recursive ? flavor_recursive : flavor_simple;
}

// The assignment carried out in the target's own set, expanded in its
// scope.  Null when it defined nothing ("?=" found the name visible).
variable *assign_in_file_scope(file *f, char *text, variable_origin origin,
                               const makefile_location *where) {
  variable parsed{};
  if (where) parsed.defined_at = *where;
  if (!parse_assignment_expanded(text, &parsed)) malformed(where);
  variable *v = nullptr;
  if (parsed.flavor != flavor_conditional ||
      !find_variable(parsed.name, parsed.name_length)) {
    v = assign_variable(where, parsed.name, parsed.value, origin, parsed.flavor,
                        true);
    // Only a definition that landed in the target's own set is marked
    // (a refused SHELL leaves the one further out).
    if (find_in_set(parsed.name, parsed.name_length,
                    f->links().variables->set) != v)
      v = nullptr;
  }
  free(parsed.name);
  return v;
}

void record_file_variable(const char *name, char *text, variable_origin origin,
                          unsigned prefix_bits,
                          const makefile_location *where) {
  file *f = file_lookup(name);
  f = f ? chain_head(f) : file_enter(name);
  build_file_scope(f, true);
  scope_node *saved = vars.current_set_list;
  vars.current_set_list = f->links().variables;
  variable *v = assign_in_file_scope(f, text, origin, where);
  vars.current_set_list = saved;
  if (v) mark_target_variable(v, prefix_bits, origin);
}

void record_one(const char *name, char *text, variable_origin origin,
                unsigned prefix_bits, const makefile_location *where) {
  char *copy = xstrdup(name);
  char *percent = find_unquoted_percent(copy);
  // Escapes were halved in the copy: its interned form is the name used.
  const char *stored = strcmp(copy, name) == 0 ? name : strcache_intern(copy);
  if (percent)
    record_pattern_variable(stored, stored + (percent - copy), text, origin,
                            prefix_bits, where);
  else
    record_file_variable(stored, text, origin, prefix_bits, where);
  free(copy);
}

}  // namespace

void record_target_variable(name_item *targets, char *text,
                            variable_origin origin, unsigned prefix_bits,
                            const makefile_location *where) {
  while (targets) {
    name_item *next = targets->next;
    record_one(targets->name, text, origin, prefix_bits, where);
    free(targets);
    targets = next;
  }
}

void install_target_variable_hooks() {
  read_hooks.record_target_variable = record_target_variable;
}
