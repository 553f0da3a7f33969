// The environment handed to child processes, and keeping the program's own
// PATH in step with the makefile's.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Inner scopes are visited first, so their definitions win.
void collect_exported(hash_table *chosen, scope_node *chain) {
  for (scope_node *node = chain; node; node = node->next) {
    hash_table *table = &node->set->table;
    for (uint32_t i = 0; i < table->slot_count; ++i) {
      if (hash_slot_is_vacant(&table->slots[i])) continue;
      variable *v = static_cast<variable *>(table->slots[i]);
      variable *entry = v;
      if (!is_exported(v)) {
        if (!(v->export_state == export_never && is_shell_name(v) &&
              vars.shell_variable.value))
          continue;
        entry = &vars.shell_variable;
      }
      void **slot = hash_table_probe(chosen, entry);
      if (hash_slot_is_vacant(slot)) hash_table_put_at(chosen, entry, slot);
    }
  }
}

// Hosts that separate path lists with ';' get PATH in that form.
bool normalizes_path(const variable *v) {
  bool named_path = v->name_length == 4 && (memcmp(v->name, "PATH", 4) == 0 ||
                                            memcmp(v->name, "Path", 4) == 0);
  return named_path && host().path_list_separator == ';' &&
         vars_hooks.normalize_path_list;
}

char *environment_entry(variable *v, file *f) {
  char *expanded = nullptr;
  if (v->recursive && v->origin != origin_environment &&
      v->origin != origin_environment_override)
    expanded = expand_variable_value(v, f);
  char *value = expanded ? expanded : v->value;
  if (normalizes_path(v)) vars_hooks.normalize_path_list(value, ';');
  size_t value_length = strlen(value);
  char *entry = static_cast<char *>(xmalloc(v->name_length + value_length + 2));
  memcpy(entry, v->name, v->name_length);
  entry[v->name_length] = '=';
  memcpy(entry + v->name_length + 1, value, value_length + 1);
  free(expanded);
  return entry;
}

}  // namespace

char **child_environment(file *f) {
  scope_node *chain = f ? vars_hooks.file_variables(f) : vars.current_set_list;
  hash_table chosen;
  init_variable_table(&chosen, global_set_size);
  collect_exported(&chosen, chain);
  variable level_key = lookup_key("MAKELEVEL", 9);
  hash_table_remove(&chosen, &level_key);

  char **result = static_cast<char **>(
      xmalloc(sizeof(char *) * (static_cast<size_t>(chosen.item_count) + 2)));
  size_t count = 0;
  for (uint32_t i = 0; i < chosen.slot_count; ++i)
    if (!hash_slot_is_vacant(&chosen.slots[i]))
      result[count++] =
          environment_entry(static_cast<variable *>(chosen.slots[i]), f);
  // MAKELEVEL is always one above this invocation's, whatever it holds.
  result[count] = static_cast<char *>(xmalloc(100));
  snprintf(result[count++], 100, "%s=%u", "MAKELEVEL", messages.make_level + 1);
  result[count] = nullptr;
  hash_table_release(&chosen, false);
  return result;
}

void free_child_environment(char **environment) {
  if (!environment) return;
  for (char **entry = environment; *entry; ++entry) free(*entry);
  free(environment);
}

namespace {

// putenv keeps the text it is given, so the previous one is freed only when
// a new one has replaced it.
char *last_path_entry;

}  // namespace

void sync_process_path() {
  char *value = expand_to_new("$(PATH)", nullptr);
  if (host().path_list_separator == ';' && vars_hooks.normalize_path_list)
    vars_hooks.normalize_path_list(value, ';');
  size_t length = strlen(value);
  char *entry = static_cast<char *>(xmalloc(length + 6));
  memcpy(entry, "PATH=", 5);
  memcpy(entry + 5, value, length + 1);
  free(value);
  putenv(entry);
  free(last_path_entry);
  last_path_entry = entry;
}
