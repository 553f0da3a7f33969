// The environment handed to child processes, and keeping the program's own
// PATH in step with the makefile's.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "output/messages.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "vars/expand.h"
#include "vars/hooks.h"
#include "vars/variable.h"
#include "vars/variable_set_internal.h"

namespace {

bool is_exported(variable *v) {
  if (v->per_target && v->export_state == export_default) {
    variable *global =
        find_in_set(v->name, v->name_length, &vars.global_variable_set);
    if (global) v->export_state = global->export_state;
  }
  switch (v->export_state) {
    case export_always:
      return true;
    case export_never:
      return false;
    case export_if_set:
      return v->origin != origin_default;
    case export_default:
      break;
  }
  if (v->origin == origin_default || v->origin == origin_automatic ||
      !v->exportable)
    return false;
  return vars.export_all_variables || v->origin == origin_environment ||
         v->origin == origin_environment_override ||
         v->origin == origin_command_line;
}

bool is_shell_name(const variable *v) {
  return v->name_length == 5 && memcmp(v->name, "SHELL", 5) == 0;
}

// The variable whose value `v` passes to children under its name, or null
// when it passes none: an unexported SHELL still passes the shell this
// program was started with, when it had one.
variable *passed_variable(variable *v) {
  if (is_exported(v)) return v;
  if (v->export_state == export_never && is_shell_name(v) &&
      vars.shell_variable.value)
    return &vars.shell_variable;
  return nullptr;
}

}  // namespace

bool may_reach_children(const variable *v) {
  // A target's variable takes its export mark from the global one, which
  // changes apart from it; SHELL passes by a rule of its own.
  if (v->per_target || is_shell_name(v)) return true;
  return passed_variable(const_cast<variable *>(v)) != nullptr;
}

namespace {

bool is_make_level(const variable *v) {
  return v->name_length == 9 && memcmp(v->name, "MAKELEVEL", 9) == 0;
}

// Calls visit(v) for every variable of `set`, those of its table and its
// automatic variables, until it returns false; false then.
template <typename visitor>
bool visit_set(const variable_set *set, visitor visit) {
  const hash_table *table = &set->table;
  for (uint32_t i = 0; table->item_count > 0 && i < table->slot_count; ++i)
    if (!hash_slot_is_vacant(&table->slots[i]) &&
        !visit(static_cast<variable *>(table->slots[i])))
      return false;
  if (variable *automatic = automatic_records(set))
    for (unsigned i = 0; i < automatic_variable_count; ++i)
      if (!visit(&automatic[i])) return false;
  return true;
}

// Inner scopes are visited first, so their definitions win.
void collect_exported(hash_table *chosen, scope_node *chain) {
  for (scope_node *node = chain; node; node = node->next)
    visit_set(node->set, [chosen](variable *v) {
      variable *entry = passed_variable(v);
      if (!entry) return true;
      void **slot = hash_table_probe(chosen, entry);
      if (hash_slot_is_vacant(slot)) hash_table_put_at(chosen, entry, slot);
      return true;
    });
}

// Hosts that separate path lists with ';' get PATH in that form.
bool normalizes_path(const variable *v) {
  bool named_path = v->name_length == 4 && (memcmp(v->name, "PATH", 4) == 0 ||
                                            memcmp(v->name, "Path", 4) == 0);
  return named_path && host().path_list_separator == ';' &&
         vars_hooks.normalize_path_list;
}

// One variable as a child sees it: its value, expanded for `f` when it is
// recursive, did not come from the environment and refers to something.
struct passed_value {
  const variable *v;
  char *value;
  char *owned;    // freed after use, or null when `value` is the variable's
  bool expanded;  // `value` was expanded (for `f`, at this moment)
};

passed_value value_for_child(variable *v, file *f) {
  passed_value passed{v, v->value, nullptr, false};
  bool from_makefile = v->recursive && v->origin != origin_environment &&
                       v->origin != origin_environment_override;
  // A text without '$' expands to itself.
  if (from_makefile &&
      (v->expanding || memchr(v->value, '$', v->value_length))) {
    passed.value = passed.owned = expand_variable_value(v, f);
    passed.expanded = true;
  } else if (from_makefile && normalizes_path(v)) {
    passed.value = passed.owned = xstrdup(v->value);
  }
  if (normalizes_path(v)) vars_hooks.normalize_path_list(passed.value, ';');
  return passed;
}

char *new_entry(const passed_value &passed) {
  const variable *v = passed.v;
  size_t value_length = strlen(passed.value);
  char *entry = static_cast<char *>(xmalloc(v->name_length + value_length + 2));
  memcpy(entry, v->name, v->name_length);
  entry[v->name_length] = '=';
  memcpy(entry + v->name_length + 1, passed.value, value_length + 1);
  return entry;
}

// MAKELEVEL is always one above this invocation's, whatever it holds.
char *new_make_level_entry() {
  char *entry = static_cast<char *>(xmalloc(100));
  snprintf(entry, 100, "%s=%u", "MAKELEVEL", messages.make_level + 1);
  return entry;
}

// The array of `values` and MAKELEVEL.
char **new_environment(const std::vector<passed_value> &values) {
  auto **result =
      static_cast<char **>(xmalloc(sizeof(char *) * (values.size() + 2)));
  size_t count = 0;
  for (const passed_value &passed : values) result[count++] = new_entry(passed);
  result[count++] = new_make_level_entry();
  result[count] = nullptr;
  return result;
}

// The values of `passed` for `f`.  The variables are chosen first: an
// expansion may define more and so move the table they were found in.
void expand_for_child(const std::vector<variable *> &passed, file *f,
                      std::vector<passed_value> *values) {
  for (variable *v : passed) values->push_back(value_for_child(v, f));
}

void free_expansions(std::vector<passed_value> *values) {
  for (passed_value &passed : *values) free(passed.owned);
  values->clear();
}

// Most targets pass no variables of their own, so that every child gets the
// environment of the global scope: the array built last for it is handed
// to each child while it stays right, and is freed once the last child
// holding it is gone.  While every text in it was taken as it stands, it
// stays right until vars.environment_generation moves; a value that had to
// be expanded (for the target, at this moment) is expanded again for each
// child and the texts compared.
struct shared_environment {
  char **entries = nullptr;
  unsigned holders = 0;          // children using `entries`
  unsigned level_passed = 0;     // the MAKELEVEL it holds
  unsigned long generation = 0;  // vars.environment_generation then
  bool verbatim = false;         // no text of it was expanded
  // Arrays replaced while children still held them, with their holders.
  std::vector<std::pair<char **, unsigned>> replaced;
  // Scratch for the texts to compare.
  std::vector<variable *> passed;
  std::vector<passed_value> values;
};

shared_environment shared;

void free_entries(char **environment) {
  for (char **entry = environment; *entry; ++entry) free(*entry);
  free(environment);
}

// Whether the scopes of `chain` other than the global one pass nothing to
// children (they hold the automatic variables at least).
bool passes_global_scope_only(const scope_node *chain) {
  bool global_seen = false;
  for (; chain; chain = chain->next) {
    if (chain->set == &vars.global_variable_set) {
      global_seen = true;
      continue;
    }
    if (!visit_set(chain->set, [](variable *v) { return !passed_variable(v); }))
      return false;
  }
  return global_seen;
}

bool entry_holds(const char *entry, const passed_value &passed) {
  const variable *v = passed.v;
  return strncmp(entry, v->name, v->name_length) == 0 &&
         entry[v->name_length] == '=' &&
         strcmp(entry + v->name_length + 1, passed.value) == 0;
}

bool shared_holds_values() {
  char **entry = shared.entries;
  if (!entry) return false;
  for (const passed_value &passed : shared.values)
    if (!*entry || !entry_holds(*entry++, passed)) return false;
  return *entry && !entry[1] && shared.level_passed == messages.make_level + 1;
}

bool shared_is_unchanged() {
  return shared.entries && shared.verbatim &&
         shared.generation == vars.environment_generation &&
         shared.level_passed == messages.make_level + 1;
}

bool is_expanded_for_child(const passed_value &passed) {
  return passed.expanded;
}

void replace_shared(const std::vector<passed_value> &values) {
  if (shared.entries && shared.holders > 0)
    shared.replaced.emplace_back(shared.entries, shared.holders);
  else if (shared.entries)
    free_entries(shared.entries);
  shared.entries = new_environment(values);
  shared.level_passed = messages.make_level + 1;
  shared.holders = 0;
}

void collect_global_passed() {
  hash_table *table = &vars.global_variable_set.table;
  shared.passed.clear();
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    if (hash_slot_is_vacant(&table->slots[i])) continue;
    auto *v = static_cast<variable *>(table->slots[i]);
    variable *entry = passed_variable(v);
    if (entry && !is_make_level(v)) shared.passed.push_back(entry);
  }
}

char **global_environment(file *f) {
  if (!shared_is_unchanged()) {
    collect_global_passed();
    expand_for_child(shared.passed, f, &shared.values);
    if (!shared_holds_values()) replace_shared(shared.values);
    shared.verbatim = std::none_of(shared.values.begin(), shared.values.end(),
                                   is_expanded_for_child);
    // An expansion may have changed a variable: counted after it.
    shared.generation = vars.environment_generation;
    free_expansions(&shared.values);
  }
  ++shared.holders;
  return shared.entries;
}

}  // namespace

char **child_environment(file *f) {
  scope_node *chain = f ? vars_hooks.file_variables(f) : vars.current_set_list;
  if (passes_global_scope_only(chain)) return global_environment(f);
  hash_table chosen;
  init_variable_table(&chosen, global_set_size);
  collect_exported(&chosen, chain);
  variable level_key = lookup_key("MAKELEVEL", 9);
  hash_table_remove(&chosen, &level_key);

  std::vector<variable *> passed;
  passed.reserve(static_cast<size_t>(chosen.item_count));
  for (uint32_t i = 0; i < chosen.slot_count; ++i)
    if (!hash_slot_is_vacant(&chosen.slots[i]))
      passed.push_back(static_cast<variable *>(chosen.slots[i]));
  hash_table_release(&chosen, false);
  std::vector<passed_value> values;
  expand_for_child(passed, f, &values);
  char **result = new_environment(values);
  free_expansions(&values);
  return result;
}

void free_child_environment(char **environment) {
  if (!environment) return;
  if (environment == shared.entries) {
    --shared.holders;
    return;
  }
  for (auto held = shared.replaced.begin(); held != shared.replaced.end();
       ++held) {
    if (held->first != environment) continue;
    if (--held->second == 0) {
      free_entries(environment);
      shared.replaced.erase(held);
    }
    return;
  }
  free_entries(environment);
}

namespace {

// The PATH entry this program last put into its environment, and where it
// stood then.  putenv keeps the text it is given, so the previous one is
// freed only when a new one has replaced it.  Every command asks whether the
// entry is still the environment's PATH: looked at in its place, not found
// by getenv, which reads the start of every entry before it.  An array that
// grew or lost entries since, or a PATH put there by anyone else, no longer
// holds the entry at that place and is searched again.
struct process_path_entry {
  char *entry = nullptr;
  char **environment = nullptr;  // null: its place is not known
  size_t index = 0;
};

process_path_entry own_path;
remembered_lookup path_lookup{"PATH"};

// Whether own_path.entry is the environment's PATH, its place noted again
// when the array has changed.
bool own_path_is_current() {
  if (own_path.environment == environ && environ &&
      environ[own_path.index] == own_path.entry)
    return true;
  own_path.environment = nullptr;
  for (char **at = environ; at && *at; ++at) {
    if (strncmp(*at, "PATH=", 5) != 0) continue;
    if (*at != own_path.entry) return false;
    own_path.environment = environ;
    own_path.index = static_cast<size_t>(at - environ);
    return true;
  }
  return false;
}

}  // namespace

void sync_process_path() {
  // Most PATHs hold no reference and are taken as they are, without the
  // expansion engine.
  const variable *v = find_remembered(&path_lookup);
  char *owned = nullptr;
  const char *value;
  if (v && !v->append &&
      (!v->recursive || !memchr(v->value, '$', v->value_length)))
    value = v->value;
  else
    value = owned = expand_to_new("$(PATH)", nullptr);
  if (host().path_list_separator == ';' && vars_hooks.normalize_path_list) {
    if (!owned) value = owned = xstrdup(value);
    vars_hooks.normalize_path_list(owned, ';');
  }
  // Each command asks; the PATH seldom changes between them.
  if (own_path.entry && strcmp(own_path.entry + 5, value) == 0 &&
      own_path_is_current()) {
    free(owned);
    return;
  }
  size_t length = strlen(value);
  char *entry = static_cast<char *>(xmalloc(length + 6));
  memcpy(entry, "PATH=", 5);
  memcpy(entry + 5, value, length + 1);
  free(owned);
  putenv(entry);
  free(own_path.entry);
  own_path = process_path_entry{entry};
}
