// Expanding a variable's value: self-reference detection, the locations
// errors refer to, and the append chain of target-specific "+=".
#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "vars/expand.h"
#include "vars/hooks.h"
#include "vars/variable.h"

namespace {

// Writes the value the name has from `node` outwards, joining the values of
// "+=" definitions to the next definition further out.  `local` is true
// while the walk is still within the target's own scopes (private variables
// are visible).
// The chain is written at the start of a fresh buffer, so anything before
// `o` was written by it.
char *write_append_chain(char *o, scope_node *node, const variable *v,
                         bool local) {
  for (; node; node = node->next) {
    bool next_local = local && !node->crosses_to_parent;
    variable *found = find_in_set(v->name, v->name_length, node->set);
    if (found && (local || !found->is_private)) {
      if (found->append)
        o = write_append_chain(o, node->next, found, next_local);
      if (o > expansion.buffer) o = buffer_append(o, " ", 1);
      if (!found->recursive)
        return buffer_append(o, found->value, found->value_length);
      char *start = expand_into(o, found->value, -1);
      return start + strlen(start);
    }
    local = next_local;
  }
  return o;
}

char *expand_append_chain(const variable *v) {
  char *saved;
  size_t saved_size;
  buffer_install_fresh(&saved, &saved_size);
  char *o = write_append_chain(buffer_start(), vars.current_set_list, v, true);
  buffer_terminate(o);
  return buffer_take_and_restore(saved, saved_size);
}

char *expand_plain_value(const variable *v) {
  char *saved;
  size_t saved_size;
  buffer_install_fresh(&saved, &saved_size);
  expand_into(nullptr, v->value, -1);
  return buffer_take_and_restore(saved, saved_size);
}

}  // namespace

char *expand_variable_value(variable *v, file *f) {
  const makefile_location **saved_expansion_location = expansion.error_location;
  const makefile_location *reported_at = *expansion.error_location;
  const makefile_location *definition = &v->defined_at;
  if (v->defined_at.file_name) expansion.error_location = &definition;

  const bool set_current_location = expansion.current_location == nullptr;
  if (set_current_location) expansion.current_location = &v->defined_at;

  if (v->expanding) {
    if (v->reentry_allowance == 0)
      fatal(reported_at,
            "Recursive variable '%s' references itself (eventually)", v->name);
    --v->reentry_allowance;
  }

  scope_node *saved_list = vars.current_set_list;
  if (f) vars.current_set_list = vars_hooks.file_variables(f);

  const bool was_expanding = v->expanding;
  v->expanding = true;
  char *text = v->append ? expand_append_chain(v) : expand_plain_value(v);
  v->expanding = was_expanding;

  if (set_current_location) expansion.current_location = nullptr;
  vars.current_set_list = saved_list;
  expansion.error_location = saved_expansion_location;
  return text;
}
