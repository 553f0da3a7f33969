// Assignments: recognising «name op value», and carrying out the six
// assignment kinds with their precedence and flavour rules.
#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "support/memory.h"
#include "vars/expand.h"
#include "vars/hooks.h"
#include "vars/special_variables.h"
#include "vars/variable.h"

namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

// A character that neither ends a name nor begins an operator, a
// reference or a comment: most of a line is these.
bool is_plain_name_char(char c) {
  switch (c) {
    case '\0':
    case '#':
    case '$':
    case ' ':
    case '\t':
    case '=':
    case ':':
    case '+':
    case '?':
    case '!':
      return false;
    default:
      return true;
  }
}

// The operator at `p`: its flavour and length, or flavor_none.
variable_flavor operator_at(const char *p, size_t *length) {
  if (p[0] == '=') {
    *length = 1;
    return flavor_recursive;
  }
  if (p[1] == '=') {
    *length = 2;
    switch (p[0]) {
      case '+':
        return flavor_append;
      case '?':
        return flavor_conditional;
      case ':':
        return flavor_simple;
      case '!':
        return flavor_shell;
      default:
        break;
    }
  }
  if (p[0] == ':' && p[1] == ':' && p[2] == '=') {
    *length = 3;
    return flavor_simple;
  }
  return flavor_none;
}

// Skips a reference starting at the '$' at `p`; null when the text ends
// inside it.
char *skip_reference(char *p) {
  char open = p[1];
  if (open == '\0') return nullptr;
  if (open != '(' && open != '{') return p + 2;
  char close = open == '(' ? ')' : '}';
  int depth = 0;
  for (p += 2; *p; ++p) {
    if (*p == open)
      ++depth;
    else if (*p == close && depth-- == 0)
      return p + 1;
  }
  return nullptr;
}

}  // namespace

char *parse_assignment(char *line, variable *result) {
  char *name = line;
  while (is_blank_char(*name)) ++name;
  char *name_end = nullptr;
  char *p = name;
  variable_flavor flavor = flavor_none;
  size_t operator_length = 0;
  for (;;) {
    while (is_plain_name_char(*p)) ++p;
    if (*p == '\0' || *p == '#') return nullptr;
    if (*p == '$') {
      p = skip_reference(p);
      if (!p) return nullptr;
      continue;
    }
    if (is_blank_char(*p)) {
      if (!name_end) name_end = p;
      while (is_blank_char(*p)) ++p;
      if (*p == '\0') return nullptr;
      flavor = operator_at(p, &operator_length);
      if (flavor == flavor_none) return nullptr;
      break;
    }
    flavor = operator_at(p, &operator_length);
    if (flavor != flavor_none) break;
    if (*p == ':') return nullptr;  // a rule
    ++p;
  }
  if (!name_end) name_end = p;
  char *after_operator = p + operator_length;
  char *value = after_operator;
  while (is_blank_char(*value)) ++value;
  result->name = name;
  result->name_length = static_cast<uint32_t>(name_end - name);
  result->value = value;
  result->flavor = flavor;
  return after_operator;
}

char *parse_expanded_assignment(char *text, variable *result) {
  char *equals = strchr(text, '=');
  if (!equals) return nullptr;
  char *op = equals;
  if (op - text >= 2 && op[-1] == ':' && op[-2] == ':')
    op -= 2;
  else if (op > text && strchr(":+?!", op[-1]))
    --op;
  size_t length = 0;
  result->flavor = operator_at(op, &length);
  result->name = text;
  result->name_length = static_cast<uint32_t>(op - text);
  result->value = equals + 1;
  return equals + 1;
}

namespace {

// The parsed name becomes its expansion, a heap copy.
void expand_parsed_name(variable *result) {
  // A name without '$' is its own expansion.
  char *name =
      memchr(result->name, '$', result->name_length)
          ? expand_range(result->name, result->name + result->name_length)
          : xstrndup(result->name, result->name_length);
  if (name[0] == '\0')
    fatal(result->defined_at.file_name ? &result->defined_at : nullptr,
          "empty variable name");
  result->name = name;
  result->name_length = static_cast<uint32_t>(strlen(name));
}

}  // namespace

char *parse_assignment_expanded(char *line, variable *result) {
  char *end = parse_assignment(line, result);
  if (end) expand_parsed_name(result);
  return end;
}

namespace {

// old value, one space, addition (the space even when old is empty).
char *join_with_space(const char *old_value, const char *addition) {
  size_t old_length = strlen(old_value);
  size_t add_length = strlen(addition);
  char *joined = static_cast<char *>(xmalloc(old_length + add_length + 2));
  memcpy(joined, old_value, old_length);
  joined[old_length] = ' ';
  memcpy(joined + old_length + 1, addition, add_length + 1);
  return joined;
}

}  // namespace

// What a definition will store, after the flavour's rules.
struct planned_definition {
  const char *value;  // the text to store, or to add to `extended`'s value
  char *owned;        // heap text to free afterwards, or null
  bool recursive;
  bool append;
  variable *found;     // "?=" found the name: nothing is defined
  variable *extended;  // "+=" found the name: `value` is joined to its value
};

namespace {

char *run_shell_assignment(const makefile_location *where, const char *value,
                           bool expanded) {
  // Without a command runner "!=" is as unavailable as $(shell).
  if (!vars_hooks.run_shell_capture)
    fatal(where && where->file_name ? where : nullptr,
          "unimplemented on this platform: function '%s'", "shell");
  char *command = expanded ? xstrdup(value) : expand_to_new(value, nullptr);
  char *saved;
  size_t saved_size;
  buffer_install_fresh(&saved, &saved_size);
  char *o = vars_hooks.run_shell_capture(buffer_start(), command, false);
  buffer_terminate(o);
  free(command);
  return buffer_take_and_restore(saved, saved_size);
}

// Plans `value`, expanded unless `expanded` says that was done, as the text
// to store.  A value without '$' is its own expansion and is stored as it
// is, without a copy.  Returns whether anything was expanded.
bool plan_expanded(planned_definition &plan, const char *value, bool expanded) {
  plan.recursive = false;
  if (expanded || !strchr(value, '$')) return false;
  plan.owned = expand_to_new(value, nullptr);
  plan.value = plan.owned;
  return true;
}

variable *find_for_append(const char *name, size_t length,
                          bool target_specific) {
  return target_specific ? find_in_set(name, length, vars.current_set_list->set)
                         : find_variable(name, length);
}

planned_definition plan_append(const char *name, const char *value,
                               bool target_specific, bool expanded) {
  planned_definition plan{value, nullptr, true, false, nullptr, nullptr};
  size_t length = strlen(name);
  variable *old = find_for_append(name, length, target_specific);
  if (target_specific) plan.append = !old || old->append;
  if (!old) return plan;
  // The expansion may have redefined the variable or removed it; then the
  // expanded text alone is the value.
  if (!old->recursive && plan_expanded(plan, value, expanded)) {
    old = find_for_append(name, length, target_specific);
    if (!old) return plan;
  }
  plan.extended = old;
  return plan;
}

planned_definition plan_definition(const makefile_location *where,
                                   const char *name, const char *value,
                                   variable_flavor flavor, bool target_specific,
                                   bool expanded) {
  planned_definition plan{value, nullptr, true, false, nullptr, nullptr};
  switch (flavor) {
    case flavor_simple:
      plan_expanded(plan, value, expanded);
      return plan;
    case flavor_recursive:
      return plan;
    case flavor_append:
      return plan_append(name, value, target_specific, expanded);
    case flavor_conditional:
      plan.found = find_variable(name, strlen(name));
      return plan;
    case flavor_shell:
      plan.owned = run_shell_assignment(where, value, expanded);
      plan.value = plan.owned;
      return plan;
    default:
      abort();  // an assignment kind that the parser never produces
  }
}

// SHELL set by a makefile or the command line must name a usable shell: the
// name as written, else its expansion.  Null when neither is usable.
variable *define_shell(const makefile_location *where,
                       const planned_definition &plan, variable_origin origin,
                       variable_set *set) {
  const char *accepted = vars_hooks.accept_shell(plan.value);
  if (accepted)
    return define_in_set("SHELL", 5, accepted, origin, plan.recursive, set,
                         where);
  char *expanded = expand_to_new(plan.value, nullptr);
  accepted = vars_hooks.accept_shell(expanded);
  free(expanded);
  if (accepted)
    return define_in_set("SHELL", 5, plan.value, origin, plan.recursive, set,
                         where);
  return nullptr;
}

bool runs_shell_hook(const char *name, variable_origin origin) {
  return vars_hooks.accept_shell && strcmp(name, "SHELL") == 0 &&
         (origin == origin_makefile || origin == origin_command_line ||
          origin == origin_override);
}

// "+=": the variable found is extended where it lies when the definition
// goes to the set that holds it; otherwise the joined text is defined.
variable *define_appended(const makefile_location *where, const char *name,
                          planned_definition &plan, variable_origin origin,
                          variable_set *set) {
  size_t length = strlen(name);
  // Found by a walk of `set` alone (reading at the top level, as
  // MAKEFILE_LIST grows with every makefile), it is in `set`: it need not
  // be looked up again, unless a lookup hook ran that might have moved it.
  const scope_node *chain = vars.current_set_list;
  bool in_set = !chain->next && chain->set == set && !plan.extended->special;
  if (in_set || find_in_set(name, length, set) == plan.extended)
    return extend_value(plan.extended, plan.value, origin, plan.recursive,
                        where);
  char *joined = join_with_space(plan.extended->value, plan.value);
  variable *v =
      define_in_set(name, length, joined, origin, plan.recursive, set, where);
  free(joined);
  return v;
}

variable *assign(const makefile_location *where, const char *name,
                 const char *value, variable_origin origin,
                 variable_flavor flavor, bool target_specific, bool expanded) {
  planned_definition plan =
      plan_definition(where, name, value, flavor, target_specific, expanded);
  if (plan.found) {
    if (plan.found->special) run_assignment_hook(plan.found);
    return plan.found;
  }
  variable_set *set =
      target_specific ? vars.current_set_list->set : &vars.global_variable_set;
  variable *v;
  if (runs_shell_hook(name, origin)) {
    if (plan.extended) {
      char *joined = join_with_space(plan.extended->value, plan.value);
      free(plan.owned);
      plan.owned = joined;
      plan.value = joined;
    }
    v = define_shell(where, plan, origin, set);
    if (!v) {
      free(plan.owned);
      return find_variable("SHELL", 5);
    }
  } else if (plan.extended) {
    v = define_appended(where, name, plan, origin, set);
  } else {
    v = define_in_set(name, strlen(name), plan.value, origin, plan.recursive,
                      set, where);
  }
  free(plan.owned);
  v->append = plan.append;
  if (v->special) run_assignment_hook(v);
  return v;
}

}  // namespace

variable *assign_variable(const makefile_location *where, const char *name,
                          const char *value, variable_origin origin,
                          variable_flavor flavor, bool target_specific) {
  return assign(where, name, value, origin, flavor, target_specific, false);
}

variable *assign_expanded_variable(const char *name, const char *value,
                                   variable_origin origin,
                                   variable_flavor flavor) {
  if (name[0] == '\0') fatal(nullptr, "empty variable name");
  return assign(nullptr, name, value, origin, flavor, false, true);
}

// The shortcut takes exactly the steps the general path takes for a
// global variable that is found and needs no hook: a simple one gets an
// addition without '$' as it is, and keeps its flavour.
variable *append_to_global(const makefile_location *where, const char *name,
                           const char *value, append_memo *memo) {
  variable *v = memo->found;
  if (v && memo->generation == vars.global_set_generation &&
      vars.current_set_list == &vars.global_set_list && !v->special &&
      (v->recursive || !strchr(value, '$'))) {
    extend_value(v, value, origin_makefile, v->recursive, where);
    v->append = false;
    return v;
  }
  v = assign(where, name, value, origin_makefile, flavor_append, false, false);
  memo->found = v;
  memo->generation = vars.global_set_generation;
  return v;
}

variable *carry_out_assignment(const makefile_location *where, variable parsed,
                               variable_origin origin, bool target_specific) {
  if (where) parsed.defined_at = *where;
  // A short name without '$' is its own expansion: it is terminated in a
  // copy on the stack instead of one on the heap (the definition copies it).
  char local[128];
  if (parsed.name_length > 0 && parsed.name_length < sizeof local &&
      !memchr(parsed.name, '$', parsed.name_length)) {
    memcpy(local, parsed.name, parsed.name_length);
    local[parsed.name_length] = '\0';
    return assign_variable(where, local, parsed.value, origin, parsed.flavor,
                           target_specific);
  }
  expand_parsed_name(&parsed);
  variable *v = assign_variable(where, parsed.name, parsed.value, origin,
                                parsed.flavor, target_specific);
  free(parsed.name);
  return v;
}

variable *try_assignment(const makefile_location *where, char *line,
                         variable_origin origin, bool target_specific) {
  variable parsed{};
  if (!parse_assignment(line, &parsed)) return nullptr;
  return carry_out_assignment(where, parsed, origin, target_specific);
}
