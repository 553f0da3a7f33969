// A file's scope chain: its own set, the pattern-specific variables that
// match its name, then the chain of the target that led to it (its parent)
// or the global scope.  Lookups from a recipe walk this chain outwards.
#include <cstring>

#include "graph/file.h"
#include "graph/target_variables.h"
#include "support/memory.h"

namespace {

// The files whose scopes are being built, innermost first: a parent link
// that leads back to one of them is not followed (it would never end).
struct building_frame {
  const file *f;
  const building_frame *outer;
};

bool is_being_built(const file *f, const building_frame *frames) {
  for (; frames; frames = frames->outer)
    if (frames->f == f) return true;
  return false;
}

scope_node *new_own_node() {
  auto *own = static_cast<scope_node *>(xcalloc(sizeof(scope_node)));
  own->set = new_variable_set(file_set_size);
  return own;
}

// Carries out one matching pattern-specific assignment into the pattern
// set, which is vars.current_set_list now.
void apply_pattern_assignment(const pattern_assignment *p) {
  const variable &record = p->variable;
  variable *v;
  if (record.flavor == flavor_simple) {
    v = define_in_set(record.name, record.name_length, record.value,
                      record.origin, false, vars.current_set_list->set,
                      &record.defined_at);
    v->flavor = flavor_simple;
  } else {
    // A "?=" whose name is visible already defines nothing; the variable
    // it finds keeps its own marks.
    if (record.flavor == flavor_conditional &&
        find_variable(record.name, record.name_length))
      return;
    v = assign_variable(&record.defined_at, record.name, record.value,
                        record.origin, record.flavor, true);
  }
  v->per_target = record.per_target;
  v->is_private = record.is_private;
  v->export_state = record.export_state;
}

// Once per file, after reading: the set of matching pattern-specific
// variables, applied shortest pattern first.
void search_pattern_variables(file *f) {
  f->pattern_variables_searched = 1;
  const pattern_assignment *p =
      next_matching_pattern_assignment(nullptr, f->name);
  if (!p) return;
  scope_node *saved = vars.current_set_list;
  scope_node *node = new_scope_node();
  f->edit_links().pattern_variables = node;
  vars.current_set_list = node;
  for (; p; p = next_matching_pattern_assignment(p, f->name))
    apply_pattern_assignment(p);
  vars.current_set_list = saved;
}

void build(file *f, bool reading, const building_frame *outer) {
  building_frame frame{f, outer};
  if (!f->links().variables) f->edit_links().variables = new_own_node();
  scope_node *own = f->links().variables;
  file *head = f->links().double_colon_head;
  if (head && head != f) {
    build(head, reading, &frame);
    own->next = head->links().variables;
    own->crosses_to_parent = false;
    return;
  }
  file *parent = f->parent;
  if (parent && is_being_built(parent, &frame)) parent = nullptr;
  if (parent) build(parent, reading, &frame);
  own->next = parent ? parent->links().variables : &vars.global_set_list;
  own->crosses_to_parent = true;
  if (!reading && !f->pattern_variables_searched) search_pattern_variables(f);
  if (scope_node *pattern = f->links().pattern_variables) {
    pattern->next = own->next;
    pattern->crosses_to_parent = own->crosses_to_parent;
    own->next = pattern;
    own->crosses_to_parent = false;
  }
}

}  // namespace

void build_file_scope(file *f, bool reading) { build(f, reading, nullptr); }
