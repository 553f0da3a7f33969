// The variables section of the data-base dump (-p).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/memory.h"
#include "support/settings.h"
#include "vars/hooks.h"
#include "vars/variable.h"

namespace {

// The wording for an environment variable depends on -e at print time, since under -e imported
// values outrank makefile assignments.
const char *origin_word(variable_origin origin) {
  switch (origin) {
    case origin_default:
      return "default";
    case origin_environment:
      // Under -e every imported variable outranks the makefiles.
      return settings.environment_overrides ? "environment under -e"
                                            : "environment";
    case origin_makefile:
      return "makefile";
    case origin_environment_override:
      return "environment under -e";
    case origin_command_line:
      return "command line";
    case origin_override:
      return "'override' directive";
    case origin_automatic:
      return "automatic";
  }
  // Reached only by a value outside the enumeration.
  return "default";
}

bool only_blanks(const char *text) {
  // An empty value is not "only blanks" and prints plainly.
  if (!*text) return false;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t') return false;
  return true;
}

// Doubles each '$', so a simply expanded value printed as makefile text reads back unchanged:
// "a$b" prints as "a$$b".
void print_simple_value(const char *value) {
  for (; *value; ++value) {
    if (*value == '$') putchar('$');
    putchar(*value);
  }
}

}  // namespace

// Prints a comment line (origin, private, definition place) and then the assignment, written the
// way a makefile would write it after `prefix`.
void print_one_variable(const variable *v, const char *prefix) {
  printf("# %s", origin_word(v->origin));
  if (v->is_private) fputs(" private", stdout);
  if (v->defined_at.file_name)
    printf(" (from '%s', line %lu)", v->defined_at.file_name,
           v->defined_at.line_number);
  putchar('\n');
  fputs(prefix, stdout);
  // A recursive value containing newlines can only be written back as a define...endef block.
  if (v->recursive && strchr(v->value, '\n')) {
    printf("define %s\n%s\nendef\n", v->name, v->value);
    return;
  }
  // Simple variables print ":=", recursive ones that were appended print "+=", and other recursive
  // ones print "=". Example: a recursive append of FOO gives "FOO += value".
  printf("%s %s= ", v->name, !v->recursive ? ":" : v->append ? "+" : "");
  // A value of only blanks would be lost as leading whitespace after the operator, so it is
  // wrapped in a $(subst) that expands back to those blanks.
  if (only_blanks(v->value))
    printf("$(subst ,,%s)", v->value);
  else if (v->recursive)
    fputs(v->value, stdout);
  else
    print_simple_value(v->value);
  putchar('\n');
}

namespace {

// Every variable of `set` passing `wanted`, in table order.
template <typename predicate>
void print_set(variable_set *set, const char *prefix, predicate wanted) {
  hash_table *table = &set->table;
  // Walks the raw slots, so the order is the hash table's own and not sorted.
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    if (hash_slot_is_vacant(&table->slots[i])) continue;
    const variable *v = static_cast<const variable *>(table->slots[i]);
    if (wanted(v)) print_one_variable(v, prefix);
  }
}

void print_set_stats(variable_set *set) {
  fputs("# variable set hash-table stats:\n# ", stdout);
  hash_table_print_stats(&set->table, stdout);
  putchar('\n');
}

void print_pattern_assignments() {
  puts("\n# Pattern-specific Variable Values");
  unsigned count = 0;
  for (pattern_assignment *p = vars.pattern_assignment_list; p; p = p->next) {
    ++count;
    printf("\n%s :\n", p->target);
    print_one_variable(&p->variable, "# ");
  }
  // The count follows the list; an empty list gets its own sentence instead of a zero count.
  if (count)
    printf("\n# %u pattern-specific variable values", count);
  else
    puts("\n# No pattern-specific variable values.");
}

}  // namespace

void print_variables() {
  puts("\n# Variables\n");
  print_set(&vars.global_variable_set, "",
            [](const variable *) { return true; });
  print_set_stats(&vars.global_variable_set);
  print_pattern_assignments();
}

namespace {

// The file's own set, the first of its chain; null when it has none.
variable_set *own_set(file *f) {
  // Calls the file_variables hook without a check, so it must be installed before any per-file
  // listing.
  scope_node *chain = vars_hooks.file_variables(f);
  return chain ? chain->set : nullptr;
}

}  // namespace

void print_target_variables(file *f) {
  variable_set *set = own_set(f);
  if (!set) return;
  // The prefix is the target's name and ": ", as in a makefile.
  const char *name = vars_hooks.file_name(f);
  size_t length = strlen(name);
  // Three extra bytes hold ": " and the NUL, and the second memcpy copies that NUL too: "all"
  // becomes "all: ".
  char *prefix = static_cast<char *>(xmalloc(length + 3));
  memcpy(prefix, name, length);
  memcpy(prefix + length, ": ", 3);
  // Automatic variables are left out here; print_automatic_values lists them separately as
  // comments.
  print_set(set, prefix,
            [](const variable *v) { return v->origin != origin_automatic; });
  free(prefix);
}

void print_automatic_values(file *f) {
  variable_set *set = own_set(f);
  if (!set) return;
  print_set(set, "# ",
            [](const variable *v) { return v->origin == origin_automatic; });
  print_set_stats(set);
}
