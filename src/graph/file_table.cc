// The file table: finding and entering names, double-colon chains, and
// renaming a record, which may merge it into the record already stored
// under the new name.
#include <cstdlib>
#include <cstring>

#include "graph/file.h"
#include "graph/name_shape.h"
#include "graph/rule_intake.h"
#include "output/messages.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/permanent_storage.h"
#include "support/strcache.h"
#include "vars/variable.h"

// Shared by every function below. Its key_generation grows by one each time a key is stored or
// changed, and it carries over a reset.
file_database_state files;
archive_member_hooks archive_hooks;
const file_links no_file_links{};

// The links record is allocated from permanent storage on the first write only. After that the
// same `more` is returned for the record's whole life.
file_links &file::edit_links() {
  if (!more) more = permanent_record<file_links>();
  return *more;
}

// A separate hash key is stored only when it differs from the name. A key equal to the name clears
// any stored one instead of allocating links just to record the match.
void file::set_hname(const char *key) {
  if (key != name)
    edit_links().hname = key;
  else if (more)
    more->hname = nullptr;
}

namespace {

constexpr unsigned long file_table_size = 1000;

uint32_t file_hash_primary(const void *item) {
  return string_hash_primary(static_cast<const file *>(item)->hname());
}
int file_compare(const void *a, const void *b) {
  return strcmp(static_cast<const file *>(a)->hname(),
                static_cast<const file *>(b)->hname());
}

bool is_separator(char c) {
  return c == '/' || (c == '\\' && host().backslash_separates);
}

// A zeroed probe with only the name set serves as the search key, so the hash and compare
// functions see that text.
file *find_stored(const char *key) {
  file probe{};
  probe.name = key;
  return static_cast<file *>(hash_table_find(&files.table, &probe));
}

// Splits a stored name into its directory part (with the separator) and
// last component.
void split_last_component(std::string_view name, std::string_view *directory,
                          std::string_view *last) {
  // For example, "src/a.c" splits into "src/" and "a.c". A name without a separator gives an empty
  // directory and the whole name as its last part.
  const bool backslash = host().backslash_separates;
  size_t cut = name.size();
  for (; cut > 0; --cut) {
    char c = name[cut - 1];
    if (c == '/' || (backslash && c == '\\')) break;
  }
  *directory = name.substr(0, cut);
  *last = name.substr(cut);
}

// The shape keys added last: most names follow one of the same directory
// and form, whose keys the index holds already, and a look here is much
// cheaper than one in the index.  It is emptied with the index.
struct recent_shape_keys {
  static constexpr size_t size = 64;
  uint64_t keys[size] = {};
  bool used[size] = {};
};

recent_shape_keys recent_shapes;

void add_shape_key(uint64_t key) {
  // Each key owns one of 64 slots by remainder. Another key landing in the same slot overwrites
  // it, so a key may be inserted into the index again later.
  size_t at = key % recent_shape_keys::size;
  if (recent_shapes.used[at] && recent_shapes.keys[at] == key) return;
  files.name_shapes.insert(key);
  recent_shapes.keys[at] = key;
  recent_shapes.used[at] = true;
}

void note_dot_key(const char *key) {
  // Only a key that begins with '.' and has no separator is recorded. For example, ".PHONY" is
  // kept and "./x" is not.
  if (key[0] != '.') return;
  for (const char *p = key; *p; ++p)
    if (is_separator(*p)) return;
  files.dot_keys.push_back(key);
}

// Notes what the indexes over the table's keys need of a new key.
void note_name_shape(const char *name) {
  note_dot_key(name);
  // An emptied index must not be shadowed by slots that claim keys it no longer holds.
  if (files.name_shapes.empty()) recent_shapes = recent_shape_keys{};
  std::string_view directory, last;
  split_last_component(name, &directory, &last);
  for_each_name_key(directory, last, add_shape_key);
}

file *new_file(const char *name) {
  // Records are carved from fixed blocks. A new block starts whenever the count is a multiple of
  // file_block_records, and blocks never move, so record pointers stay valid.
  size_t within = files.record_count % file_block_records;
  if (within == 0)
    files.record_blocks.push_back(static_cast<file *>(
        permanent_alloc(file_block_records * sizeof(file))));
  file *f = &files.record_blocks.back()[within];
  ++files.record_count;
  f->name = name;
  f->update_result = result_none;
  return f;
}

void report_recipe_conflict(file *from, file *to, const char *new_key) {
  const makefile_location *at = &from->recipe->location;
  const makefile_location *theirs = &to->recipe->location;
  if (theirs->file_name)
    error(at, "Recipe was specified for file '%s' at %s:%lu,", from->name,
          theirs->file_name, theirs->line_number);
  else
    error(at, "Recipe for file '%s' was found by implicit rule search,",
          from->name);
  error(at, "but '%s' is now considered the same file as '%s'.", from->name,
        new_key);
  error(at, "Recipe for '%s' will be ignored in favor of the one for '%s'.",
        new_key, from->name);
}

// Walks to the end of `list` and attaches all of `more` there, keeping both orders.
void append_links(prereq_link **list, prereq_link *more) {
  while (*list) list = &(*list)->next;
  *list = more;
}

// `from` becomes part of `to`, which keeps its own recipe when both have one.
void merge_files(file *from, file *to, const char *new_key) {
  // With two different recipes, `to` keeps its own and the three-line error explains the choice.
  if (from->recipe) {
    if (!to->recipe)
      to->recipe = from->recipe;
    else if (from->recipe != to->recipe)
      report_recipe_conflict(from, to, new_key);
  }
  append_links(&to->prereqs, from->prereqs);
  from->prereqs = nullptr;
  if (from->links().variables)
    merge_scopes(&to->edit_links().variables, from->links().variables);

  // A rename may not change an existing target between single-colon and double-colon. A `to` that
  // is no target just adopts `from`'s chain.
  if (to->links().double_colon_head && !from->links().double_colon_head &&
      from->is_target)
    fatal(nullptr, "can't rename single-colon '%s' to double-colon '%s'",
          from->name, new_key);
  if (!to->links().double_colon_head && from->links().double_colon_head) {
    if (to->is_target)
      fatal(nullptr, "can't rename double-colon '%s' to single-colon '%s'",
            from->name, new_key);
    to->edit_links().double_colon_head = from->links().double_colon_head;
  }

  // The later mtime wins. mtime_before_update is taken from `from` unconditionally, and builtin is
  // always cleared.
  if (from->mtime > to->mtime) to->mtime = from->mtime;
  to->mtime_before_update = from->mtime_before_update;
  to->precious |= from->precious;
  to->implicit_searched |= from->implicit_searched;
  to->in_progress |= from->in_progress;
  to->updated |= from->updated;
  to->is_target |= from->is_target;
  to->command_line_target |= from->command_line_target;
  to->phony |= from->phony;
  to->loaded |= from->loaded;
  to->ignore_vpath |= from->ignore_vpath;
  to->builtin = 0;
  // Leaves a forward link so that holders of `from` can be led to the surviving record.
  from->edit_links().merged_into = to;
}

}  // namespace

void file_database_setup() {
  if (files.table.slots) hash_table_release(&files.table, false);
  // The generation survives the reset plus one, so a generation seen before setup never matches
  // one after it.
  unsigned long generation = files.key_generation;
  files = file_database_state{};
  files.key_generation = generation + 1;
  hash_table_init(&files.table, file_table_size, file_hash_primary, nullptr,
                  file_compare);
  install_file_database_hooks();
  rule_intake_reset();
}

file *file_lookup(const char *name) {
  if (!files.table.slots) return nullptr;
  const char *p = name;
  // Leading "./" steps are dropped with any extra separators. For example, "././a" gives "a", and
  // ".//" gives "" which becomes "./". A lone "./" stays as it is because p[2] is '\0'.
  while (p[0] == '.' && is_separator(p[1]) && p[2] != '\0') {
    p += 2;
    while (is_separator(*p)) ++p;
  }
  if (*p == '\0') p = "./";
  return find_stored(p);
}

namespace {

// A new record stored into the vacant `slot` its name's search found.
file *store_new_file(const char *name, void **slot) {
  file *f = new_file(name);
  hash_table_put_at(&files.table, f, slot);
  note_name_shape(name);
  ++files.key_generation;
  return f;
}

}  // namespace

file *file_enter(const char *name) {
  // Rules may be read before the start-up set the table up (for example by
  // an embedding test); the table then starts on first use.
  if (!files.table.slots) file_database_setup();
  file probe{};
  probe.name = name;
  void **slot = hash_table_probe(&files.table, &probe);
  // An existing single-colon record is reused. A double-colon name instead gets a fresh record
  // appended to the head's chain, and that record is never stored in the table itself.
  if (!hash_slot_is_vacant(slot)) {
    auto *existing = static_cast<file *>(*slot);
    if (!existing->links().double_colon_head) {
      existing->builtin = 0;
      return existing;
    }
    file *f = new_file(name);
    f->edit_links().double_colon_head = existing;
    chain_last(existing)->edit_links().chain_next = f;
    existing->edit_links().chain_last = f;
    return f;
  }
  return store_new_file(name, slot);
}

file *file_find_or_enter(const char *name) {
  // Only empty names and names starting with "./" need the lookup's normalisation. Every other
  // name is hashed as given.
  if (name[0] == '\0' || (name[0] == '.' && is_separator(name[1]))) {
    file *f = file_lookup(name);
    return f ? f : file_enter(name);
  }
  return file_find_or_enter_hashed(name, string_hash_primary(name));
}

file *file_find_or_enter_hashed(const char *name, uint32_t hash) {
  if (!files.table.slots) file_database_setup();
  file probe{};
  probe.name = name;
  void **slot = hash_table_probe_hashed(&files.table, &probe, hash);
  if (!hash_slot_is_vacant(slot)) return static_cast<file *>(*slot);
  return store_new_file(name, slot);
}

file *file_enter_text(const char *name) {
  return file_enter(strcache_intern(name));
}

void file_rehash(file *from, const char *new_key) {
  from->builtin = 0;
  // Renaming to the current key is a no-op apart from clearing builtin.
  if (strcmp(from->hname(), new_key) == 0) return;
  file *f = follow_merged(from);
  // The record must be present under its old key; anything else ends the program.
  if (hash_table_remove(&files.table, f) != f) {
    fprintf(stderr, "%s: internal error: file '%s' is not in the file table\n",
            messages.program_name, f->hname());
    abort();
  }
  f->set_hname(new_key);
  note_name_shape(new_key);
  ++files.key_generation;
  // Every record in a double-colon chain shares the head's key, so all of them are re-keyed.
  if (f->links().double_colon_head)
    for (file *r = f->links().double_colon_head; r; r = r->links().chain_next)
      r->set_hname(new_key);
  file *to = find_stored(new_key);
  // When the new key is already taken, `f` stays out of the table and is merged into the stored
  // record.
  if (!to) {
    hash_table_put(&files.table, f);
    return;
  }
  merge_files(f, to, new_key);
}

void file_rename(file *f, const char *new_name) {
  file_rehash(f, new_name);
  // After re-keying, each record in the chain takes its key as its name. set_hname with an equal
  // key then drops the separate hash key.
  for (file *r = f; r; r = r->links().chain_next) {
    r->name = r->hname();
    r->set_hname(r->name);
  }
}

bool file_table_has_shape(std::string_view directory, std::string_view shape) {
  // True only if some stored or renamed key produced this directory and shape through
  // for_each_name_key.
  return files.name_shapes.contains(name_key_hash(directory, shape));
}

void file_set_command_state(file *f, enum command_state state) {
  f->command_state = state;
  // Records this rule also makes share the state; null file entries are skipped.
  for (prereq_link *m = f->links().also_makes; m; m = m->next)
    if (m->file) m->file->command_state = state;
}
