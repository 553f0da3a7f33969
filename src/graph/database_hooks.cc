// The services the variables subsystem and the reader ask of file records.
#include <cstring>

#include "graph/file.h"
#include "graph/rule_intake.h"
#include "graph/target_variables.h"
#include "read/reader_hooks.h"
#include "vars/hooks.h"

namespace {

// A suffix of .SUFFIXES not beginning with '.', or two suffixes joined: a
// target written like a suffix rule never becomes the default goal.
bool is_suffix_rule_name(const char *name) {
  file *suffixes = file_lookup(".SUFFIXES");
  if (!suffixes) return false;
  for (prereq_link *s = suffixes->prereqs; s; s = s->next) {
    const char *first = prereq_name(s);
    size_t length = strlen(first);
    if (strncmp(name, first, length) != 0) continue;
    if (name[length] == '\0') {
      if (first[0] != '.') return true;
      continue;
    }
    for (prereq_link *t = suffixes->prereqs; t; t = t->next)
      if (strcmp(name + length, prereq_name(t)) == 0) return true;
  }
  return false;
}

}  // namespace

void install_file_database_hooks() {
  vars_hooks.file_variables = [](file *f) { return f->links().variables; };
  vars_hooks.file_name = [](file *f) { return f->name; };
  vars_hooks.file_recipe_location = [](file *f) -> const makefile_location * {
    return f->recipe ? &f->recipe->location : nullptr;
  };
  read_hooks.is_suffix_rule_name = is_suffix_rule_name;
  read_hooks.record_rule = record_rule;
  install_target_variable_hooks();
}
