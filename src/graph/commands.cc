// The recipe record: created by the reader, split and run by recipe
// execution, printed in the data-base dump.
#include <cstdio>
#include <cstring>

#include "graph/file.h"
#include "support/permanent_storage.h"
#include "support/strcache.h"
#include "vars/variable.h"

// Recipes live for the whole run (one that a later rule replaced for some
// target may still be shared by the other targets of its own rule), so
// they are permanent records.  Their texts are interned: the many rules
// of a large makefile repeat a handful of recipes.
commands *new_commands(const makefile_location *where, const char *text,
                       size_t length, char recipe_prefix) {
  auto *recipe = permanent_record<commands>();
  if (where) recipe->location = *where;
  recipe->text = strcache_intern_len(text, strnlen(text, length));
  recipe->recipe_prefix = recipe_prefix;
  return recipe;
}

namespace {

// The end of the line starting at `line`: the first newline not escaped by
// an odd run of backslashes (counted back to the line's start), or the NUL.
const char *recipe_line_end(const char *line) {
  for (const char *p = line;; ++p) {
    if (*p == '\0') return p;
    if (*p != '\n') continue;
    size_t run = 0;
    while (p - run > line && p[-1 - static_cast<long>(run)] == '\\') ++run;
    if (run % 2 == 0) return p;
  }
}

}  // namespace

void print_recipe(const commands *recipe) {
  fputs("#  recipe to execute", stdout);
  if (recipe->location.file_name)
    printf(" (from '%s', line %lu):\n", recipe->location.file_name,
           recipe->location.line_number);
  else
    fputs(" (built-in):\n", stdout);
  const char *text = recipe->text;
  const char *p = text;
  while (*p) {
    const char *end = recipe_line_end(p);
    printf("%c%.*s\n", vars.current_recipe_prefix, static_cast<int>(end - p),
           p);
    if (*end == '\0') break;
    p = end + 1;
  }
}
