#include "graph/implicit_memo.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/dir_cache.h"
#include "graph/file.h"
#include "graph/implicit_search.h"
#include "graph/name_shape.h"
#include "graph/rule_store.h"
#include "graph/vpath.h"
#include "support/file_system_changes.h"
#include "support/settings.h"
#include "support/text_set.h"

namespace {

// A name tried or marked by a recorded search: `before` + the run of stem
// characters + `after`; a name without the run is `before` alone.
struct name_template {
  std::string before, after;
  bool tracked;
  auto operator<=>(const name_template &) const = default;
  std::string with(std::string_view run) const {
    if (!tracked) return before;
    std::string name = before;
    name.append(run);
    name += after;
    return name;
  }
};

// Every name of one form: those in `directory` (up to its last separator)
// whose last component has `shape`.
struct name_form {
  std::string directory, shape;
  auto operator<=>(const name_form &) const = default;
};

// What one recorded failure proves for the names of its key.
// A name to mark, split the way the directory cache splits it.
struct mark_template {
  directory *in;
  name_template last;  // the last component
};

// A form as its checks ask about it: the directory text as the file table
// keys it, and the directory cache's record (looked up on first use).
struct checked_form {
  std::string table_directory, cache_directory, shape;
  directory *cached = nullptr;
};

// A directory listing a form's emptiness was read from, and its count of
// listed names then.
struct watched_listing {
  directory_contents *contents;
  unsigned long listed;
};

struct memo_entry {
  // The runs of the names proven to fail; the names their searches would
  // have marked are marked through it a group at a time.
  text_set proven_runs;
  std::vector<checked_form> forms;          // must hold no name
  std::vector<name_template> single_names;  // each must be missing
  std::vector<mark_template> marks;         // marked impossible
  bool marks_by_run = false;                // some marks go through proven_runs
  bool proven = false;                      // a failure was recorded
  // What the recorded search tried and marked, until a second name of the
  // key asks: most keys (a makefile's own name) never see one, and sorting
  // the names into forms is the dear part of a recording.
  std::vector<name_template> tried, marked;
  bool stored = false;
  // What the forms were last found empty under: nothing can have added a
  // name of theirs while these stay the same.
  size_t shapes_seen = 0;
  unsigned long listed_seen = 0;
  unsigned long stamp_seen = 0;
  bool forms_known_empty = false;
  // After a recipe ran, only these listings need a look: the forms stay
  // empty while none of them gained a name.
  std::vector<watched_listing> listings;
  unsigned wasted = 0;  // recordings that proved nothing
};

// Recordings of a key stop after this many proved nothing (the names of
// that form are found, or their searches cannot be recorded).
constexpr unsigned recording_attempts = 3;
// Longer names are not worth a template.
constexpr size_t longest_name = 400;

struct implicit_memo_state {
  std::unordered_map<std::string, std::unique_ptr<memo_entry>> entries;
  // Entries of earlier rule sets: directories still refer to their runs.
  std::vector<std::unique_ptr<memo_entry>> retired;
  unsigned long rules_generation = 0;
  bool rules_checked = false;
  bool rules_allow = false;
  // The recording in progress.
  memo_entry *recorded = nullptr;
  bool spoiled = false;
  std::string run;
  size_t pending_offset = memo_untracked;
  std::vector<name_template> tried, marked;
  std::set<std::string> marked_names;
  // The key of the name asked about and the entries of the keys asked
  // about last: the names asked about in a row mostly share a few keys (a
  // source and its header, «src/#.c» and «src/#.h», in turn).
  std::string key;
  static constexpr size_t recent_count = 4;
  std::string recent_keys[recent_count];
  memo_entry *recent_entries[recent_count] = {};
  size_t recent_next = 0;  // the slot the next new key takes

  void reset() { *this = implicit_memo_state{}; }
};

implicit_memo_state memo;

bool is_separator(char c) {
  return c == '/' || (c == '\\' && host().backslash_separates);
}

// Whether a target pattern matches names whatever their stem characters
// are: a part of the last component before the '%' that starts with a
// stem character («lib%.a») or a part after it that does («%_test.o»),
// or a separator after it, would make the match depend on them.
bool pattern_is_stem_blind(const char *pattern) {
  const char *percent = strchr(pattern, '%');
  if (!percent) return false;
  const char *last = pattern;
  for (const char *p = pattern; p < percent; ++p)
    if (is_separator(*p)) last = p + 1;
  if (last < percent && is_stem_character(*last)) return false;
  if (percent[1] && is_stem_character(percent[1])) return false;
  for (const char *p = percent + 1; *p; ++p)
    if (is_separator(*p)) return false;
  return true;
}

bool rules_allow_memo() {
  if (memo.rules_checked && memo.rules_generation == rule_store.generation)
    return memo.rules_allow;
  for (auto &[key, entry] : memo.entries)
    memo.retired.push_back(std::move(entry));
  memo.entries.clear();
  for (memo_entry *&entry : memo.recent_entries) entry = nullptr;
  memo.rules_checked = true;
  memo.rules_generation = rule_store.generation;
  memo.rules_allow = true;
  for (const rule *r = rule_store.pattern_rules; r && memo.rules_allow;
       r = r->next) {
    for (unsigned i = 0; i < r->target_count; ++i)
      if (!pattern_is_stem_blind(r->targets[i])) memo.rules_allow = false;
    for (const prereq_link *p = r->prereqs; p; p = p->next)
      if (p->needs_second_expansion) memo.rules_allow = false;
  }
  return memo.rules_allow;
}

bool memo_allowed() {
  return !(settings.debug_level & debug_implicit) &&
         !settings.print_data_base && !search_paths.entries &&
         !search_paths.general && rules_allow_memo();
}

// The key of a name and where its run of stem characters sits; false when
// the name has no such run right after its directory part.
bool key_of(const char *name, std::string *key, size_t *run_offset,
            size_t *run_length) {
  size_t length = strlen(name);
  if (length > longest_name) return false;
  size_t directory = directory_part_length(name, length, host());
  size_t end = directory;
  while (end < length && is_stem_character(name[end])) ++end;
  if (end == directory) return false;
  const bool backslash = host().backslash_separates;
  for (size_t i = end; i < length; ++i) {
    char c = name[i];
    if (c == '/' || c == '(' || (c == '\\' && backslash)) return false;
  }
  // Built in place: this runs for every name searched.
  size_t rest = length - end;
  key->resize(directory + 1 + rest);
  char *out = key->data();
  memcpy(out, name, directory);
  out[directory] = '\0';
  memcpy(out + directory + 1, name + end, rest);
  *run_offset = directory;
  *run_length = end - directory;
  return true;
}

name_template template_of(const char *name, size_t offset) {
  size_t run = memo.run.size();
  if (offset == memo_untracked) return {name, "", false};
  if (offset + run > strlen(name) ||
      memcmp(name + offset, memo.run.data(), run))
    memo.spoiled = true;  // not where the search said: never trust it
  return {std::string(name, offset), name + offset + run, true};
}

// The directory part as file_lookup compares it: leading "./" dropped.
std::string lookup_directory_text(const std::string &text) {
  size_t start = 0;
  while (text.size() > start + 2 && text[start] == '.' &&
         is_separator(text[start + 1])) {
    start += 2;
    while (start < text.size() && is_separator(text[start])) ++start;
  }
  return text.substr(start);
}

// Sorts a recorded name into a form or a single name.
void file_under(memo_entry &entry, const name_template &t,
                std::set<name_form> &forms, std::set<name_template> &singles) {
  if (t.tracked) {
    size_t cut = t.before.size();
    while (cut > 0 && !is_separator(t.before[cut - 1])) --cut;
    std::string leading = t.before.substr(cut);
    bool leading_blind = true;
    for (char c : leading)
      if (is_stem_character(c)) leading_blind = false;
    bool trailing_blind =
        t.after.empty() || !is_stem_character(t.after.front());
    for (char c : t.after)
      if (is_separator(c)) trailing_blind = false;
    if (leading_blind && trailing_blind) {
      forms.insert({t.before.substr(0, cut), leading + '#' + t.after});
      return;
    }
    // «s.%» and its kin: every such name starts with the same characters.
    if (!leading.empty()) {
      forms.insert({t.before.substr(0, cut), leading_key(leading)});
      return;
    }
  }
  (void)entry;
  singles.insert(t);
}

// A mark whose last component holds the run is kept as the directory and a
// template of the last component; any other is kept whole (`in` null).
mark_template split_mark(const name_template &t) {
  bool run_in_last = t.tracked;
  for (char c : t.after)
    if (is_separator(c)) run_in_last = false;
  if (!run_in_last) return {nullptr, t};
  std::string sample = t.before + "x" + t.after, directory_text;
  const char *last;
  split_directory_and_name(sample.c_str(), host(), &directory_text, &last);
  size_t at = static_cast<size_t>(last - sample.c_str());
  return {lookup_directory(directory_text.c_str()),
          {t.before.substr(at), t.after, true}};
}

// Sorts what the recorded search did into the checks and marks a later
// name of the key goes through.
void store_recording(memo_entry &entry) {
  entry.stored = true;
  std::set<name_form> forms;
  std::set<name_template> singles, marks;
  for (const name_template &t : entry.tried)
    file_under(entry, t, forms, singles);
  for (const name_form &form : forms) {
    std::string cache_directory;
    const char *last;
    std::string sample = form.directory + "x";
    split_directory_and_name(sample.c_str(), host(), &cache_directory, &last);
    entry.forms.push_back({lookup_directory_text(form.directory),
                           std::move(cache_directory), form.shape});
  }
  entry.single_names.assign(singles.begin(), singles.end());
  for (const name_template &t : entry.marked)
    if (marks.insert(t).second) entry.marks.push_back(split_mark(t));
  entry.tried = {};
  entry.marked = {};
  for (const mark_template &m : entry.marks) {
    if (!m.in) continue;
    mark_names_missing_in(m.in,
                          {&m.last.before, &m.last.after, &entry.proven_runs});
    entry.marks_by_run = true;
  }
}

// Whether no name of the form exists; when none does, the listing the
// answer came from is watched.
bool form_is_empty(memo_entry &entry, checked_form &form) {
  if (file_table_has_shape(form.table_directory, form.shape)) return false;
  if (!form.cached)
    form.cached = lookup_directory(form.cache_directory.c_str());
  directory_contents *contents = form.cached->contents;
  if (!directory_lacks_shape(contents, form.shape)) return false;
  if (!contents || !contents->names.slots) return true;
  for (const watched_listing &w : entry.listings)
    if (w.contents == contents) return true;
  entry.listings.push_back({contents, 0});
  return true;
}

bool listings_unchanged(const memo_entry &entry) {
  for (const watched_listing &w : entry.listings)
    if (directory_listing_count(w.contents) != w.listed) return false;
  return true;
}

bool forms_are_empty(memo_entry &entry) {
  if (entry.forms_known_empty &&
      entry.shapes_seen == files.name_shapes.size() &&
      ((entry.listed_seen == directory_cache.listed &&
        entry.stamp_seen == file_system_changes()) ||
       listings_unchanged(entry))) {
    entry.listed_seen = directory_cache.listed;
    entry.stamp_seen = file_system_changes();
    return true;
  }
  entry.forms_known_empty = false;
  entry.listings.clear();
  for (checked_form &form : entry.forms)
    if (!form_is_empty(entry, form)) return false;
  // Counted after every form's listing was brought up to date.
  for (watched_listing &w : entry.listings) w.listed = w.contents->listed;
  entry.forms_known_empty = true;
  entry.shapes_seen = files.name_shapes.size();
  entry.listed_seen = directory_cache.listed;
  entry.stamp_seen = file_system_changes();
  return true;
}

bool proves_failure(memo_entry &entry, std::string_view run) {
  if (!forms_are_empty(entry)) return false;
  for (const name_template &t : entry.single_names) {
    std::string name = t.with(run);
    if (!name_known_missing(name.c_str()) &&
        (file_lookup(name.c_str()) || file_exists(name.c_str())))
      return false;
  }
  // Only the marks read the runs: a form that marks nothing keeps none.
  if (entry.marks_by_run) entry.proven_runs.insert(run);
  for (const mark_template &m : entry.marks)
    if (!m.in) mark_name_missing(m.last.with(run).c_str());
  return true;
}

// The entry of memo.key, made on first use.
memo_entry &entry_of_key() {
  for (size_t i = 0; i < implicit_memo_state::recent_count; ++i)
    if (memo.recent_entries[i] && memo.key == memo.recent_keys[i])
      return *memo.recent_entries[i];
  std::unique_ptr<memo_entry> &slot = memo.entries[memo.key];
  if (!slot) slot = std::make_unique<memo_entry>();
  size_t at = memo.recent_next;
  memo.recent_next = (at + 1) % implicit_memo_state::recent_count;
  memo.recent_keys[at] = memo.key;
  memo.recent_entries[at] = slot.get();
  return *slot;
}

}  // namespace

bool implicit_memo_begin(file *f) {
  memo.recorded = nullptr;
  if (f->prereqs || !memo_allowed()) return false;
  size_t offset, length;
  if (!key_of(f->name, &memo.key, &offset, &length)) return false;
  std::string_view run(f->name + offset, length);
  memo_entry &entry = entry_of_key();
  if (entry.proven) {
    if (!entry.stored) store_recording(entry);
    return proves_failure(entry, run);
  }
  if (entry.wasted >= recording_attempts) return false;
  memo.recorded = &entry;
  memo.spoiled = false;
  memo.run = run;
  memo.pending_offset = offset;
  memo.tried.clear();
  memo.marked.clear();
  memo.marked_names.clear();
  return false;
}

void implicit_memo_end(bool found) {
  memo_entry *entry = memo.recorded;
  memo.recorded = nullptr;
  memo.pending_offset = memo_untracked;
  if (!entry) return;
  if (found || memo.spoiled) {
    ++entry->wasted;
    return;
  }
  entry->tried = std::move(memo.tried);
  entry->marked = std::move(memo.marked);
  memo.tried.clear();
  memo.marked.clear();
  entry->proven = true;
}

size_t implicit_memo_take_offset() {
  size_t offset = memo.pending_offset;
  memo.pending_offset = memo_untracked;
  return offset;
}

void implicit_memo_give_offset(size_t offset) {
  if (memo.recorded) memo.pending_offset = offset;
}

bool implicit_memo_recording() { return memo.recorded && !memo.spoiled; }

void implicit_memo_note_missing(const char *name, size_t offset) {
  if (implicit_memo_recording())
    memo.tried.push_back(template_of(name, offset));
}

void implicit_memo_note_impossible(const char *name) {
  // Marked earlier in this very search: every search of the form meets it
  // the same way.  Marked by another search: this one cannot stand for
  // names that were not marked.
  if (implicit_memo_recording() && !memo.marked_names.contains(name))
    memo.spoiled = true;
}

void implicit_memo_note_found() { implicit_memo_give_up(); }

void implicit_memo_note_marked(const char *name, size_t offset) {
  if (!implicit_memo_recording()) return;
  memo.marked.push_back(template_of(name, offset));
  memo.marked_names.insert(name);
}

void implicit_memo_give_up() {
  if (memo.recorded) memo.spoiled = true;
}

void implicit_memo_reset() { memo.reset(); }

bool implicit_memo_form_key(const char *name, std::string *key) {
  size_t offset, length;
  return rules_allow_memo() && key_of(name, key, &offset, &length);
}
