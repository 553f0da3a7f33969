// Helpers shared by the files of the variables subsystem only.
#pragma once
#include <cstddef>

#include "support/hash_table.h"

struct variable;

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
