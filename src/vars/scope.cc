// Pushing, popping and merging scopes.
#include <cstdlib>

#include "support/memory.h"
#include "vars/variable.h"
#include "vars/variable_set_internal.h"

scope_node *new_scope_node() {
  scope_node *node = static_cast<scope_node *>(xmalloc(sizeof(scope_node)));
  node->next = vars.current_set_list;
  node->set = new_variable_set(scope_set_size);
  node->crosses_to_parent = false;
  return node;
}

// A scope pushed over the global scope must be seen from every target's
// chain, and all of them end at vars.global_set_list itself: so the new set
// moves into that node and the global set into the new node behind it.
scope_node *push_scope() {
  scope_node *node = new_scope_node();
  if (node->next == &vars.global_set_list) {
    scope_node swapped = vars.global_set_list;
    vars.global_set_list.set = node->set;
    vars.global_set_list.next = node;
    vars.global_set_list.crosses_to_parent = false;
    *node = swapped;
    return &vars.global_set_list;
  }
  vars.current_set_list = node;
  return node;
}

void pop_scope() {
  variable_set *dropped;
  if (vars.current_set_list == &vars.global_set_list) {
    scope_node *behind = vars.global_set_list.next;
    if (!behind) abort();  // a pop without its push
    dropped = vars.global_set_list.set;
    vars.global_set_list = *behind;
    free(behind);
  } else {
    scope_node *old = vars.current_set_list;
    vars.current_set_list = old->next;
    dropped = old->set;
    free(old);
  }
  free_variable_set(dropped);
}

namespace {

void move_variables(variable_set *from, variable_set *to) {
  hash_table *table = &from->table;
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    if (hash_slot_is_vacant(&table->slots[i])) continue;
    variable *v = static_cast<variable *>(table->slots[i]);
    void **slot = hash_table_probe(&to->table, v);
    if (hash_slot_is_vacant(slot))
      hash_table_put_at(&to->table, v, slot);
    else
      free_variable(v);
  }
  hash_table_release(table, false);
  init_variable_table(table, scope_set_size);
  // Automatic variables the destination has already are kept.
  if (!to->automatic)
    to->automatic = from->automatic;
  else
    free_automatic_block(from->automatic);
  from->automatic = nullptr;
}

}  // namespace

void merge_scopes(scope_node **destination, scope_node *source) {
  if (!source) return;
  if (!*destination) {
    *destination = source;
    return;
  }
  scope_node *to = *destination;
  scope_node *from = source;
  scope_node *last = nullptr;
  while (to && from && to != &vars.global_set_list &&
         from != &vars.global_set_list) {
    move_variables(from->set, to->set);
    last = to;
    to = to->next;
    from = from->next;
  }
  // The source chain had more levels of its own: keep them behind ours.
  if (last && from && from != &vars.global_set_list &&
      (!to || to == &vars.global_set_list))
    last->next = from;
}
