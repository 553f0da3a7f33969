// The "# Files" section of the data-base dump, and the check, run at exit
// under debugging, that every name the records hold is interned.
#include <cstdio>
#include <cstdlib>

#include "graph/file.h"
#include "output/messages.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "vars/variable.h"

namespace {

// Every detail line of a record starts with «#  », so it reads as a comment under the record's
// rule line.
void line(const char *text) {
  fputs("#  ", stdout);
  fputs(text, stdout);
  putchar('\n');
}

// Normal prerequisites come first, then the order-only ones; only the first order-only name
// carries the « | » separator, and a double-colon record gets «::».
void print_rule_line(const file *f) {
  printf("%s:%s", f->name, f->links().double_colon_head ? ":" : "");
  for (const prereq_link *d = f->prereqs; d; d = d->next)
    if (!d->order_only) printf(" %s", prereq_name(d));
  bool first = true;
  for (const prereq_link *d = f->prereqs; d; d = d->next) {
    if (!d->order_only) continue;
    printf(first ? " | %s" : " %s", prereq_name(d));
    first = false;
  }
  putchar('\n');
}

// The three sentinel timestamps get their own wording; any other value is formatted into a stack
// buffer sized by timestamp_text_size.
void print_time(file_timestamp t) {
  if (t == timestamp_unknown) {
    line("Modification time never checked.");
  } else if (t == timestamp_missing) {
    line("File does not exist.");
  } else if (t == timestamp_very_old) {
    line("File is very old.");
  } else {
    char text[timestamp_text_size];
    printf("#  Last modified %s\n", format_timestamp(text, t));
  }
}

// Only a not-started or finished record reports its update result, and a result other than the
// three shown prints nothing.
void print_state(const file *f) {
  switch (f->command_state) {
    case state_not_started:
    case state_finished:
      switch (f->update_result) {
        case result_success:
          line("Successfully updated.");
          break;
        case result_question:
          line("Needs to be updated (-q is set).");
          break;
        case result_failed:
          line("Failed to be updated.");
          break;
        default:
          break;
      }
      break;
    case state_deps_running:
      line("Dependencies recipe running (THIS IS A BUG).");
      break;
    case state_running:
      line("Recipe currently running (THIS IS A BUG).");
      break;
    // An unknown state is reported and the process aborted; both streams are flushed first so the
    // output printed so far reaches them before abort().
    default:
      line("Invalid value in 'command_state' member!");
      fflush(stdout);
      fflush(stderr);
      abort();
  }
}

void print_flags(const file *f) {
  if (f->precious) line("Precious file (prerequisite of .PRECIOUS).");
  if (f->phony) line("Phony target (prerequisite of .PHONY).");
  if (f->command_line_target) line("Command line target.");
  if (f->dontcare) line("A default, MAKEFILES, or -include/sinclude makefile.");
  if (f->builtin) line("Builtin rule");
  line(f->implicit_searched ? "Implicit rule search has been done."
                            : "Implicit rule search has not been done.");
  if (f->stem) printf("#  Implicit/static pattern stem: '%s'\n", f->stem);
  if (f->intermediate) line("File is an intermediate prerequisite.");
  if (f->links().also_makes) {
    fputs("#  Also makes:", stdout);
    for (const prereq_link *m = f->links().also_makes; m; m = m->next)
      printf(" %s", prereq_name(m));
    putchar('\n');
  }
}

// `last_prefix` is shared by all records of one dump, so a .RECIPEPREFIX line is emitted only when
// a recipe's prefix differs from the one printed last.
void print_file(file *f, char *last_prefix) {
  putchar('\n');
  if (f->recipe && f->recipe->recipe_prefix != *last_prefix) {
    *last_prefix = f->recipe->recipe_prefix;
    fputs(".RECIPEPREFIX = ", stdout);
    // A tab prefix is written as an empty value.
    if (*last_prefix != '\t') putchar(*last_prefix);
    putchar('\n');
  }
  if (f->links().variables) print_target_variables(f);
  if (!f->is_target) puts("# Not a target:");
  print_rule_line(f);
  print_flags(f);
  print_time(f->mtime);
  line(f->updated ? "File has been updated." : "File has not been updated.");
  print_state(f);
  if (f->links().variables) print_automatic_values(f);
  if (f->recipe) print_recipe(f->recipe);
}

// Null and empty values are skipped; any other value absent from the string cache is reported with
// its owner and field name.
void check_cached(const char *owner, const char *field, const char *value) {
  if (value && *value && !strcache_contains(value))
    error(nullptr, "%s: Field '%s' not cached: %s", owner, field, value);
}

void verify_file(const file *f) {
  check_cached(f->name, "name", f->name);
  check_cached(f->name, "hname", f->hname());
  check_cached(f->name, "stem", f->stem);
  for (const prereq_link *d = f->prereqs; d; d = d->next) {
    const char *name = prereq_name(d);
    // A link that needs second expansion has its name skipped; its stem is still checked.
    if (!d->needs_second_expansion) check_cached(name, "name", d->name);
    check_cached(name, "stem", d->stem);
  }
}

}  // namespace

// Walks each occupied hash slot and its chain, printing every record, then prints the table's
// statistics.
void print_files_section() {
  puts("\n# Files");
  char last_prefix = '\t';
  for (uint32_t i = 0; files.table.slots && i < files.table.slot_count; ++i) {
    void **slot = &files.table.slots[i];
    if (hash_slot_is_vacant(slot)) continue;
    for (auto *r = static_cast<file *>(*slot); r; r = r->links().chain_next) {
      // With builtin rules disabled, the first builtin record ends the walk of its chain, so
      // records after it in that chain are not printed.
      if (settings.no_builtin_rules && r->builtin) break;
      print_file(r, &last_prefix);
    }
  }
  fputs("\n# files hash-table stats:\n# ", stdout);
  hash_table_print_stats(&files.table, stdout);
}

// Same walk as the files section, but over every record, builtin ones included.
void verify_files() {
  for (uint32_t i = 0; files.table.slots && i < files.table.slot_count; ++i) {
    void **slot = &files.table.slots[i];
    if (hash_slot_is_vacant(slot)) continue;
    for (auto *r = static_cast<const file *>(*slot); r;
         r = r->links().chain_next)
      verify_file(r);
  }
}
