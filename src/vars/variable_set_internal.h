// Helpers shared by the files of the variables subsystem only.
#pragma once
#include <cstddef>

#include "support/hash_table.h"
#include "vars/variable.h"

// Sets up `table` keyed like a variable_set.
void init_variable_table(hash_table *table, unsigned size_hint);
// A stack key for looking up [name, name + length) without copying it.
variable lookup_key(const char *name, size_t length);
// Frees a variable record and its two strings.
void free_variable(variable *v);
// Whether v, as it stands, passes its value to children's environments
// (child_environment.cc): a change to a variable that does not, before and
// after, leaves the environment built for children as it was.
bool may_reach_children(const variable *v);

// The automatic variable of `set` named by `name` (of `length`) when the set
// holds them apart from its table, else null.  Every lookup asks, so the
// common answer is given here.
variable *find_automatic_record(const variable_set *set, const char *name);
inline variable *find_automatic(const variable_set *set, const char *name,
                                size_t length) {
  return set->automatic && length == 1 ? find_automatic_record(set, name)
                                       : nullptr;
}
// The automatic variables of `set` held apart from its table
// (automatic_variable_count of them), or null.
variable *automatic_records(const variable_set *set);
// Frees what define_automatic_variables gave a set (null: nothing).
void free_automatic_block(automatic_block *block);
