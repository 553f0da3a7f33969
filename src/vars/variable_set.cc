// Variable sets, defining and finding variables, and the global scope.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/memory.h"
#include "support/settings.h"
#include "vars/special_variables.h"
#include "vars/variable.h"
#include "vars/variable_set_internal.h"

variables_state vars;

// Sets hash a variable by (name, name_length), so a lookup key is a stack
// record pointing into the caller's text: no name is ever copied to look it
// up.  A key and every variable of a set carry the primary hash of their
// name, computed once: a growing table rehashes nothing, and storing a new
// variable does not hash its name again.
//
// A lookup through a chain of scopes computes the step hash of its key
// once, not once per set (names can be long and chains deep, as in nested
// calls): while find_variable walks a chain, that hash is kept here.
struct walk_key_hashes {
  const void *key;  // the key being looked up now, or null
  uint32_t step;
  bool step_known;
};
namespace {

walk_key_hashes walking;

uint32_t name_hash_of(const char *name, size_t length) {
  return length == 0 ? 0 : string_hash_primary_n(name, length);
}

uint32_t variable_hash_primary(const void *item) {
  const variable *v = static_cast<const variable *>(item);
  if (v->hash_known) return v->name_hash;
  return name_hash_of(v->name, v->name_length);
}

uint32_t variable_hash_step(const void *item) {
  if (item == walking.key && walking.step_known) return walking.step;
  const variable *v = static_cast<const variable *>(item);
  uint32_t hash =
      v->name_length == 0 ? 0 : string_hash_step_n(v->name, v->name_length);
  if (item == walking.key) {
    walking.step = hash;
    walking.step_known = true;
  }
  return hash;
}

int variable_compare(const void *a, const void *b) {
  const variable *x = static_cast<const variable *>(a);
  const variable *y = static_cast<const variable *>(b);
  if (x->name == y->name)
    return static_cast<int>(x->name_length - y->name_length);
  return string_compare_n(x->name, x->name_length, y->name, y->name_length);
}

}  // namespace

void init_variable_table(hash_table *table, unsigned size_hint) {
  hash_table_init(table, size_hint, variable_hash_primary, variable_hash_step,
                  variable_compare);
}

variable lookup_key(const char *name, size_t length) {
  variable key{};
  key.name = const_cast<char *>(name);
  key.name_length = static_cast<uint32_t>(length);
  key.name_hash = name_hash_of(name, length);
  key.hash_known = 1;
  return key;
}

// The name lives in the record's own allocation (new_variable).
void free_variable(variable *v) {
  if (!v->value_inline) free(v->value);
  free(v);
}

namespace {

void free_variable_item(const void *item);

}  // namespace

// Also starts a fresh run of the subsystem: anything an earlier set-up made
// is freed first.
void variables_state::reset() {
  current_set_list = &global_set_list;
  while (global_set_list.next) pop_scope();
  if (global_variable_set.table.slots) {
    hash_table_for_each(&global_variable_set.table, free_variable_item);
    hash_table_release(&global_variable_set.table, false);
  }
  free(shell_variable.value);
  pattern_assignment_list = nullptr;
  for (auto &last : last_pattern_assignment_by_length) last = nullptr;
  export_all_variables = false;
  current_recipe_prefix = '\t';
  ++global_set_generation;
  ++environment_generation;
  init_variable_table(&global_variable_set.table, global_set_size);
  global_set_list = scope_node{nullptr, &global_variable_set, false};
  current_set_list = &global_set_list;
  shell_variable = variable{};
  shell_variable.name = const_cast<char *>("SHELL");
  shell_variable.name_length = 5;
}

void variables_setup() { vars.reset(); }

variable_set *new_variable_set(unsigned size_hint) {
  variable_set *set =
      static_cast<variable_set *>(xmalloc(sizeof(variable_set)));
  init_variable_table(&set->table, size_hint);
  set->automatic = nullptr;
  return set;
}

namespace {

void free_variable_item(const void *item) {
  free_variable(static_cast<variable *>(const_cast<void *>(item)));
}

}  // namespace

void free_variable_set(variable_set *set) {
  hash_table_for_each(&set->table, free_variable_item);
  hash_table_release(&set->table, false);
  free_automatic_block(set->automatic);
  free(set);
}

namespace {

// A global name came or went; `v`, the variable it names, reached
// children's environments (`reached`) or does now.
void note_global_change(const variable_set *set, const variable *v,
                        bool reached) {
  if (set != &vars.global_variable_set) return;
  ++vars.global_set_generation;
  if (reached || may_reach_children(v)) ++vars.environment_generation;
}

// Frees v's value and gives it `text`, without counting a change: the
// caller knows whether `v` is global.
void replace_value(variable *v, char *text, size_t length) {
  if (!v->value_inline) free(v->value);
  v->value_inline = 0;
  v->value_rounded = 0;
  v->value = text;
  v->value_length = length;
}

// Under -e the environment outranks the makefiles: both a new definition
// and the variable it meets are raised.
variable_origin raise_for_environment_overrides(variable_origin origin) {
  if (settings.environment_overrides && origin == origin_environment)
    return origin_environment_override;
  return origin;
}

void set_location(variable *v, const makefile_location *where) {
  if (where)
    v->defined_at = *where;
  else
    v->defined_at = makefile_location{nullptr, 0};
}

// A copy of `length` bytes known to hold no NUL, terminated.
char *copy_text(const char *text, size_t length) {
  char *copy = static_cast<char *>(xmalloc(length + 1));
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// A new variable, its name and its first value are one allocation: most
// variables are defined once and never change.
variable *new_variable(const char *name, size_t length, uint32_t hash,
                       const char *value, size_t value_length) {
  auto *v = static_cast<variable *>(
      xmalloc(sizeof(variable) + length + 1 + value_length + 1));
  *v = variable{};
  v->name = reinterpret_cast<char *>(v + 1);
  memcpy(v->name, name, length);
  v->name[length] = '\0';
  v->name_length = static_cast<uint32_t>(length);
  v->name_hash = hash;
  v->hash_known = 1;
  v->value = v->name + length + 1;
  memcpy(v->value, value, value_length);
  v->value[value_length] = '\0';
  v->value_length = value_length;
  v->value_inline = 1;
  return v;
}

bool is_exportable_name(const char *name, size_t length) {
  auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (length == 0 || !letter(name[0])) return false;
  for (size_t i = 1; i < length; ++i)
    if (!letter(name[i]) && !(name[i] >= '0' && name[i] <= '9')) return false;
  return true;
}

}  // namespace

namespace {

// define_in_set of a name `set` holds already, in `v`.
variable *redefine(variable_set *set, variable *v, const char *value,
                   variable_origin origin, bool recursive,
                   const makefile_location *where) {
  v->origin = raise_for_environment_overrides(v->origin);
  if (origin < v->origin) return v;
  // Only a global change makes children's environments stale, and only one
  // to a variable they get (its origin may make it one).
  const bool global = set == &vars.global_variable_set;
  const bool reached = global && may_reach_children(v);
  // The value may be (part of) the old value, as in «x := $(x)».
  const size_t value_length = strlen(value);
  replace_value(v, copy_text(value, value_length), value_length);
  set_location(v, where);
  v->recursive = recursive;
  v->origin = origin;
  if (global && (reached || may_reach_children(v)))
    ++vars.environment_generation;
  return v;
}

}  // namespace

variable *define_in_set(const char *name, size_t length, const char *value,
                        variable_origin origin, bool recursive,
                        variable_set *set, const makefile_location *where) {
  if (!set) set = &vars.global_variable_set;
  origin = raise_for_environment_overrides(origin);
  if (variable *automatic = find_automatic(set, name, length))
    return redefine(set, automatic, value, origin, recursive, where);
  variable key = lookup_key(name, length);
  void **slot = hash_table_probe(&set->table, &key);
  if (!hash_slot_is_vacant(slot))
    return redefine(set, static_cast<variable *>(*slot), value, origin,
                    recursive, where);
  const size_t value_length = strlen(value);
  variable *v = new_variable(name, length, key.name_hash, value, value_length);
  set_location(v, where);
  v->recursive = recursive;
  v->origin = origin;
  v->export_state = export_default;
  v->exportable = is_exportable_name(name, length);
  hash_table_put_at(&set->table, v, slot);
  note_global_change(set, v, false);
  return v;
}

namespace {

// The allocation of a value grown by "+=": room for the text and its NUL,
// rounded up to a power of two, so that a list built by many "+=" lines
// (MAKEFILE_LIST grows with every makefile read) is moved only when it
// doubles, and its room is known from its length alone.
size_t value_room(size_t length) {
  return std::bit_ceil(std::max<size_t>(length + 1, 32));
}

}  // namespace

variable *extend_value(variable *v, const char *addition,
                       variable_origin origin, bool recursive,
                       const makefile_location *where) {
  origin = raise_for_environment_overrides(origin);
  v->origin = raise_for_environment_overrides(v->origin);
  if (origin < v->origin) return v;
  const variable_origin old_origin = v->origin;
  const bool reached = may_reach_children(v);
  size_t old_length = v->value_length;
  size_t add_length = strlen(addition);
  size_t new_length = old_length + 1 + add_length;
  // The addition may be part of the old value, which may be about to move.
  const uintptr_t start = reinterpret_cast<uintptr_t>(v->value);
  const uintptr_t at = reinterpret_cast<uintptr_t>(addition);
  const bool inside = at >= start && at <= start + old_length;
  if (v->value_inline) {
    // The first value stays where it is (it may hold the addition).
    char *grown = static_cast<char *>(xmalloc(value_room(new_length)));
    memcpy(grown, v->value, old_length);
    v->value = grown;
    v->value_inline = 0;
    if (inside) addition = reinterpret_cast<const char *>(at);
  } else if (!v->value_rounded ||
             value_room(new_length) != value_room(old_length)) {
    v->value = static_cast<char *>(xrealloc(v->value, value_room(new_length)));
    if (inside) addition = v->value + (at - start);
  }
  v->value_rounded = 1;
  memmove(v->value + old_length + 1, addition, add_length + 1);
  v->value[old_length] = ' ';
  v->value_length = new_length;
  set_location(v, where);
  v->recursive = recursive;
  v->origin = origin;
  // Of what changed, only the origin decides whether children get v.
  if (reached || (origin != old_origin && may_reach_children(v)))
    ++vars.environment_generation;
  return v;
}

// Counted as a change, whatever set holds `v`, when children get `v`: not
// for a loop variable of $(foreach), for one.
void set_variable_value(variable *v, char *text, size_t length) {
  replace_value(v, text, length);
  if (may_reach_children(v)) ++vars.environment_generation;
}

void set_export_state(variable *v, variable_export state) {
  v->export_state = state;
  ++vars.environment_generation;
}

void set_export_all_variables(bool on) {
  vars.export_all_variables = on;
  ++vars.environment_generation;
}

variable *define_variable(const char *name, const char *value,
                          variable_origin origin, bool recursive) {
  return define_in_set(name, strlen(name), value, origin, recursive, nullptr,
                       nullptr);
}

variable *find_in_set(const char *name, size_t length, variable_set *set) {
  if (variable *automatic = find_automatic(set, name, length)) return automatic;
  variable key = lookup_key(name, length);
  return static_cast<variable *>(hash_table_find(&set->table, &key));
}

namespace {

// One set's variable named by `key`: an automatic one, else the table's.
// Most sets of a target's chain hold nothing but automatic variables.
variable *find_in_one_set(const variable_set *set, const variable &key) {
  if (variable *automatic = find_automatic(set, key.name, key.name_length))
    return automatic;
  if (set->table.item_count == 0) return nullptr;
  return static_cast<variable *>(
      hash_table_find(const_cast<hash_table *>(&set->table), &key));
}

// The variable named by `key` visible from vars.current_set_list;
// in_set(set) finds it in one set.
template <typename finder>
variable *find_along_chain(const variable &key, finder in_set) {
  walking = walk_key_hashes{&key, 0, false};
  variable *found = nullptr;
  bool crossed = false;
  for (scope_node *node = vars.current_set_list; node; node = node->next) {
    variable *v = in_set(node->set);
    // A private variable is seen only from its own target's scopes.
    if (v && !(crossed && v->is_private)) {
      found = v;
      break;
    }
    if (node->crosses_to_parent) crossed = true;
  }
  walking.key = nullptr;
  if (found) {
    // -e may have been decoded after the environment was imported.
    found->origin = raise_for_environment_overrides(found->origin);
    if (found->special) run_lookup_hook(found);
  }
  return found;
}

}  // namespace

variable *find_variable(const char *name, size_t length) {
  variable key = lookup_key(name, length);
  return find_along_chain(key, [&key](const variable_set *set) {
    return find_in_one_set(set, key);
  });
}

variable *find_remembered(remembered_lookup *lookup) {
  if (!lookup->key.hash_known)
    lookup->key = lookup_key(lookup->name, strlen(lookup->name));
  return find_along_chain(lookup->key, [lookup](const variable_set *set) {
    if (set != &vars.global_variable_set)
      return find_in_one_set(set, lookup->key);
    // A global variable's record stays while its name does.
    if (!lookup->global_known ||
        lookup->generation != vars.global_set_generation) {
      lookup->global = find_in_one_set(set, lookup->key);
      lookup->generation = vars.global_set_generation;
      lookup->global_known = true;
    }
    return lookup->global;
  });
}

namespace {

// Variables removed while being expanded, kept for the rest of the run.
struct {
  variable **list;
  size_t count;
} removed_while_expanding;

void keep_removed(variable *v) {
  size_t size = (removed_while_expanding.count + 1) * sizeof(variable *);
  removed_while_expanding.list =
      static_cast<variable **>(xrealloc(removed_while_expanding.list, size));
  removed_while_expanding.list[removed_while_expanding.count++] = v;
}

}  // namespace

void remove_from_set(const char *name, size_t length, variable_origin origin,
                     variable_set *set) {
  if (!set) set = &vars.global_variable_set;
  // Nothing outranks an automatic variable; its record stays in any case.
  if (find_automatic(set, name, length)) return;
  variable key = lookup_key(name, length);
  void **slot = hash_table_probe(&set->table, &key);
  if (hash_slot_is_vacant(slot)) return;
  variable *v = static_cast<variable *>(*slot);
  origin = raise_for_environment_overrides(origin);
  v->origin = raise_for_environment_overrides(v->origin);
  if (origin < v->origin) return;
  note_global_change(set, v, false);
  hash_table_remove_at(&set->table, slot);
  // A variable whose value is being expanded right now («f = $(eval
  // undefine f)») is still used by that expansion: it leaves the set but
  // stays allocated for the rest of the run.
  if (v->expanding)
    keep_removed(v);
  else
    free_variable(v);
}
