// Applying the rule an implicit search settled on: the file takes its
// recipe and stem, the accepted prerequisites go in front of its own, the
// intermediate files found on the way enter the database, and the rule's
// other targets become files made by the same recipe.
#include <cstdlib>
#include <string>

#include "graph/implicit_search_internal.h"
#include "support/memory.h"
#include "support/strcache.h"

namespace {

file *lookup_or_enter(const char *name) {
  file *f = file_lookup(name);
  return f ? f : file_enter(name);
}

// The record named like the pattern asked about last: searches in a row
// mostly apply the same rule.
struct pattern_record_cache {
  const char *pattern = nullptr;
  file *record = nullptr;
  unsigned long generation = 0;
};

pattern_record_cache last_pattern;

// A stem joined to its directory part, kept between searches so that
// joining them allocates nothing.
std::string joined_stem;

// `.PRECIOUS: %.o` protects whatever the pattern makes.
bool pattern_is_precious(const char *pattern) {
  pattern_record_cache &c = last_pattern;
  if (c.pattern != pattern || c.generation != files.key_generation ||
      !files.table.slots)
    c = {pattern, file_lookup(pattern), files.key_generation};
  return c.record && c.record->precious;
}

void prepend(prereq_link **list, prereq_link *link) {
  link->next = *list;
  *list = link;
}

// The database record of an intermediate file a nested search filled in.
void enter_intermediate(const prerequisite_slot &slot) {
  file *made = slot.intermediate;
  file *f = file_lookup(made->name);
  if (f)
    f->precious = 1;  // mentioned elsewhere too: never deleted
  else
    f = file_enter(made->name);
  f->prereqs = made->prereqs;
  f->recipe = made->recipe;
  f->stem = made->stem;
  f->pattern_variables_searched = made->pattern_variables_searched;
  if (f->more || made->more) {
    const file_links &from = made->links();
    file_links &to = f->edit_links();
    to.variables = from.variables;
    to.pattern_variables = from.pattern_variables;
    to.also_makes = from.also_makes;
  }
  f->is_target = 1;
  f->intermediate = 1;
  f->implicit_searched = 1;
  if (pattern_is_precious(slot.pattern)) f->precious = 1;
  for (prereq_link *d = f->prereqs; d; d = d->next) {
    if (!d->name) continue;
    d->file = lookup_or_enter(d->name);
    d->name = nullptr;
    // A terminal rule's prerequisite is taken as it is.
    if (d->marks & 1) d->file->implicit_searched = 1;
    d->marks = 0;
  }
  free(made);
}

// The rule's prerequisites, in its order, ahead of the file's own.  Below
// the top level they stay names, resolved when the intermediate file
// enters the database.
void add_prerequisites(implicit_search &search, const rule *r) {
  file *f = search.target;
  for (auto slot = search.slots.rbegin(); slot != search.slots.rend(); ++slot) {
    if (slot->intermediate) enter_intermediate(*slot);
    prereq_link *link = new_prereq_link();
    link->order_only = slot->order_only;
    // The slot's name is interned already.
    if (search.level == 0)
      link->file =
          slot->mentioned ? slot->mentioned : lookup_or_enter(slot->name);
    else
      link->name = slot->name;
    if (!slot->intermediate && r->terminal) {
      if (link->file)
        link->file->implicit_searched = 1;
      else
        link->marks = 1;
    }
    prepend(&f->prereqs, link);
  }
  search.slots.clear();
}

// The other targets of a rule with several: made by the same recipe.
void add_also_makes(file *f, const rule *r, unsigned matched) {
  for (unsigned i = 0; i < r->target_count; ++i) {
    if (i == matched) continue;
    const char *target = r->targets[i];
    const char *suffix = r->target_suffixes[i];
    std::string name = std::string(target, suffix - 1) + f->stem + suffix;
    file *other = lookup_or_enter(strcache_intern(name.c_str()));
    other->is_target = 1;
    if (pattern_is_precious(target)) other->precious = 1;
    prereq_link *link = new_prereq_link();
    link->file = other;
    prepend(&f->edit_links().also_makes, link);
  }
}

}  // namespace

void apply_rule(implicit_search &search) {
  file *f = search.target;
  const rule *r = search.current->r;
  unsigned index = search.current->target_index;
  // A nested caller learns from the name which pattern makes the file.
  if (search.level > 0) f->name = r->targets[index];
  add_prerequisites(search, r);
  if (search.current->directory_set_aside) {
    std::string &joined = joined_stem;
    joined.assign(search.name, search.directory_length);
    joined.append(search.stem, search.stem_length);
    f->stem = strcache_intern_len(joined.data(), joined.size());
  } else {
    f->stem = strcache_intern_len(search.stem, search.stem_length);
  }
  f->recipe = r->recipe;
  f->is_target = 1;
  if (pattern_is_precious(r->targets[index])) f->precious = 1;
  if (r->target_count > 1) add_also_makes(f, r, index);
}
