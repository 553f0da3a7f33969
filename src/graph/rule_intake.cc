// Taking in a rule the reader has collected: explicit and static pattern
// rules enter the file database, pattern rules go to the pattern-rule
// store, and the special targets whose effect must be immediate (later
// lines of the same makefile depend on them) act at once.
#include "graph/rule_intake.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "graph/file.h"
#include "graph/pattern_rule_intake.h"
#include "output/messages.h"
#include "read/reader_state.h"
#include "read/rule_line.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/unquoted_text.h"
#include "vars/name_sequence.h"
#include "vars/substitute.h"
#include "vars/variable.h"

namespace {

// Where the prerequisite lists of recently extended targets end, so that a
// target named in many rules («all: a», «all: b», ...) grows in constant
// time instead of by a walk of its whole list each time.  A slot is trusted
// only while its list still starts where it did and nothing follows the
// remembered end; a miss just costs the walk.
struct list_end {
  const file *owner;
  const prereq_link *head;
  prereq_link *tail;
};
struct list_end_cache {
  list_end slots[256];
  void reset() { *this = list_end_cache{}; }
  list_end &slot_of(const file *f) {
    return slots[(reinterpret_cast<uintptr_t>(f) >> 4) % std::size(slots)];
  }
} list_ends;

void define_posix_defaults() {
  static const char *const defaults[][2] = {
      {".SHELLFLAGS", "-ec"}, {"ARFLAGS", "-rv"}, {"CC", "c99"},
      {"CFLAGS", "-O"},       {"FC", "fort77"},   {"FFLAGS", "-O 1"},
      {"SCCSGETFLAGS", "-s"},
  };
  for (const auto &entry : defaults)
    define_in_set(entry[0], strlen(entry[0]), entry[1], origin_default, false,
                  vars.current_set_list->set, nullptr);
}

void act_on_special_target(const char *name) {
  if (strcmp(name, ".POSIX") == 0) {
    reader.posix_mode = true;
    define_posix_defaults();
  } else if (strcmp(name, ".SECONDEXPANSION") == 0) {
    reader.second_expansion = true;
  } else if (strcmp(name, ".ONESHELL") == 0) {
    reader.one_shell = true;
  }
}

// The unescaped '%' of an interned name, or null.  When backslashes quoted
// a '%', *name becomes the interned unescaped text the result points into.
const char *find_pattern_percent(const char **name) {
  // Most names have no '%' at all, escaped or not.
  if (!strchr(*name, '%')) return nullptr;
  char *copy = xstrdup(*name);
  char *percent = find_unquoted_percent(copy);
  const char *result = nullptr;
  if (percent) {
    if (strcmp(copy, *name) != 0) *name = strcache_intern(copy);
    result = *name + (percent - copy);
  }
  free(copy);
  return result;
}

bool has_pattern_percent(const char *name) {
  return find_pattern_percent(&name) != nullptr;
}

commands *take_recipe(rule_record *rule) {
  if (!rule->recipe) return nullptr;
  makefile_location where{rule->location.file_name, rule->recipe_line};
  return new_commands(&where, rule->recipe, rule->recipe_length,
                      rule->recipe_prefix);
}

// The rule's prerequisite links: one link holding the whole text when it
// awaits second expansion, else the parsed names, resolved at once for a
// plain explicit rule.
prereq_link *take_prerequisites(rule_record *rule, bool pattern_rule) {
  char *text = rule->prerequisites;
  if (!text) return nullptr;
  drop_escapes_before(text, ':');
  prereq_link *links;
  if (reader.second_expansion && strchr(text, '$')) {
    links = new_prereq_link();
    links->name = strcache_intern(text);
    links->needs_second_expansion = 1;
    links->static_pattern = rule->pattern != nullptr;
  } else if (pattern_rule || rule->pattern) {
    links = split_prerequisites(text);
  } else if (!enter_plain_prerequisites(text, &links)) {
    links = enter_prerequisites(split_prerequisites(text), nullptr);
  }
  return links;
}

void record_pattern_rule(rule_record *rule, commands *recipe,
                         prereq_link *links) {
  const makefile_location *where = &rule->location;
  if (rule->pattern) fatal(where, "mixed implicit and static pattern rules");
  unsigned count = 0;
  for (name_item *t = rule->targets; t; t = t->next) ++count;
  auto **targets = static_cast<const char **>(xmalloc(count * sizeof(char *)));
  auto **percents = static_cast<const char **>(xmalloc(count * sizeof(char *)));
  unsigned i = 0;
  for (name_item *t = rule->targets; t; t = t->next, ++i) {
    targets[i] = t->name;
    percents[i] = find_pattern_percent(&targets[i]);
    if (!percents[i]) fatal(where, "mixed implicit and normal rules");
  }
  add_pattern_rule(targets, percents, count, rule->double_colon, links, recipe,
                   true);
}

// The record a single-colon rule's target gets, with its recipe.
file *enter_single_colon(const char *name, rule_record *rule, commands *recipe,
                         bool has_prerequisites) {
  const makefile_location *where = &rule->location;
  file *f = file_enter(name);
  if (f->links().double_colon_head)
    fatal(where, "target file '%s' has both : and :: entries", f->name);
  if (recipe) {
    if (f->recipe == recipe) {
      error(where, "target '%s' given more than once in the same rule",
            f->name);
    } else if (f->recipe && f->is_target) {
      error(&recipe->location, "warning: overriding recipe for target '%s'",
            f->name);
      error(&f->recipe->location,
            "warning: ignoring old recipe for target '%s'", f->name);
    }
    f->recipe = recipe;
  }
  if (!has_prerequisites) {
    // «.DEFAULT:» alone removes the default recipe; «.SUFFIXES:» alone
    // clears the suffix list.
    if (strcmp(f->name, ".DEFAULT") == 0) f->recipe = recipe;
    if (strcmp(f->name, ".SUFFIXES") == 0) {
      free_prerequisites(f->prereqs);
      f->prereqs = nullptr;
      list_ends.reset();
    }
  }
  return f;
}

// The record of one rule of a double-colon target: a new one in the chain
// when the name already has rules.
file *enter_double_colon(const char *name, rule_record *rule,
                         commands *recipe) {
  file *existing = file_lookup(name);
  if (existing && existing->is_target && !existing->links().double_colon_head)
    fatal(&rule->location, "target file '%s' has both : and :: entries", name);
  file *f = file_enter(name);
  if (!f->links().double_colon_head) f->edit_links().double_colon_head = f;
  f->recipe = recipe;
  return f;
}

// What '%' of the static pattern matched in `name`.
const char *static_pattern_stem(const rule_record *rule, const char *name) {
  size_t prefix = static_cast<size_t>(rule->pattern_percent - rule->pattern);
  size_t suffix = strlen(rule->pattern_percent + 1);
  return strcache_intern_len(name + prefix, strlen(name) - prefix - suffix);
}

prereq_link *last_link(const file *f) {
  const list_end &known = list_ends.slot_of(f);
  prereq_link *last =
      known.owner == f && known.head == f->prereqs && !known.tail->next
          ? known.tail
          : f->prereqs;
  while (last->next) last = last->next;
  return last;
}

void remember_last_link(const file *f, prereq_link *links) {
  while (links->next) links = links->next;
  list_ends.slot_of(f) = {f, f->prereqs, links};
}

// The rule's links become the file's: first when the rule has a recipe (so
// its first prerequisite is the first of all), else after the others.
void attach_links(file *f, prereq_link *links, bool has_recipe) {
  if (!links) return;
  if (!f->prereqs) {
    f->prereqs = links;
    remember_last_link(f, links);
  } else if (!has_recipe) {
    last_link(f)->next = links;
    remember_last_link(f, links);
  } else {
    prereq_link *last = links;
    while (last->next) last = last->next;
    last->next = f->prereqs;
    f->prereqs = links;
  }
}

void record_explicit_targets(rule_record *rule, commands *recipe,
                             prereq_link *links) {
  const makefile_location *where = &rule->location;
  const bool has_prerequisites = links != nullptr;
  for (const name_item *t = rule->targets; t; t = t->next) {
    const char *name = t->name;
    const name_item *next = t->next;
    act_on_special_target(name);

    prereq_link *these = nullptr;
    bool matched = true;
    if (rule->pattern &&
        !pattern_match(rule->pattern, rule->pattern_percent, name)) {
      error(where, "target '%s' doesn't match the target pattern", name);
      matched = false;
    } else {
      these = next ? copy_prerequisites(links) : links;
    }
    if (!next && !matched) free_prerequisites(links);

    file *f = rule->double_colon
                  ? enter_double_colon(name, rule, recipe)
                  : enter_single_colon(name, rule, recipe, has_prerequisites);
    f->is_target = 1;
    if (rule->pattern && matched) {
      f->stem = static_pattern_stem(rule, name);
      if (these && these->needs_second_expansion)
        these->stem = f->stem;
      else
        these = enter_prerequisites(these, f->stem);
    }
    attach_links(f, these, recipe != nullptr);
    if (next && has_pattern_percent(next->name))
      fatal(where, "mixed implicit and normal rules");
  }
}

}  // namespace

void rule_intake_reset() { list_ends.reset(); }

void record_rule(rule_record *rule) {
  if (reader.database_complete)
    fatal(&rule->location, "prerequisites cannot be defined in recipes");
  const bool pattern_rule = has_pattern_percent(rule->targets->name);
  commands *recipe = take_recipe(rule);
  prereq_link *links = take_prerequisites(rule, pattern_rule);
  if (pattern_rule)
    record_pattern_rule(rule, recipe, links);
  else
    record_explicit_targets(rule, recipe, links);
}
