// The hooks of .VARIABLES (rebuilt on lookup) and .RECIPEPREFIX (read on
// assignment).
#include "vars/special_variables.h"

#include <cstdlib>
#include <cstring>

#include "support/memory.h"
#include "vars/variable.h"
#include "vars/variable_set_internal.h"

namespace {

// Comparing lengths first means a name that merely starts with `name` never matches.
bool has_name(const variable *v, const char *name) {
  return v->name_length == strlen(name) &&
         memcmp(v->name, name, v->name_length) == 0;
}

// The generation of vars.global_variable_set the value of .VARIABLES reflects.
unsigned long variables_list_generation = ~0ul;

// .VARIABLES lists the names of vars.global_variable_set in table order.
void rebuild_variable_list(variable *list) {
  // An unchanged generation means the stored list is still current, so repeated lookups cost
  // nothing.
  if (variables_list_generation == vars.global_set_generation) return;
  // Starts from the old value's length rounded down to a multiple of 500, plus 500: a value of
  // 1234 characters gives 1500 bytes.
  size_t capacity = list->value_length / 500 * 500 + 500;
  char *text = static_cast<char *>(xmalloc(capacity));
  size_t used = 0;
  hash_table *table = &vars.global_variable_set.table;
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    if (hash_slot_is_vacant(&table->slots[i])) continue;
    const variable *v = static_cast<const variable *>(table->slots[i]);
    // Counts the separating blank (none before the first name) and one byte for the final NUL.
    size_t needed = used + (used ? 1 : 0) + v->name_length + 1;
    if (needed > capacity) {
      // Grows by at least 500 bytes and by enough for a name longer than that.
      capacity += (v->name_length + 1) / 500 * 500 + 500;
      text = static_cast<char *>(xrealloc(text, capacity));
    }
    if (used) text[used++] = ' ';
    memcpy(text + used, v->name, v->name_length);
    used += v->name_length;
  }
  text[used] = '\0';
  set_variable_value(list, text, used);
  variables_list_generation = vars.global_set_generation;
}

}  // namespace

void run_lookup_hook(variable *v) {
  if (has_name(v, ".VARIABLES")) rebuild_variable_list(v);
}

void run_assignment_hook(variable *v) {
  if (has_name(v, ".RECIPEPREFIX"))
    vars.current_recipe_prefix = v->value[0] ? v->value[0] : '\t';
}
