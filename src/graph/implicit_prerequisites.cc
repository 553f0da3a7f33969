// Trying the prerequisites of a candidate rule: each pattern becomes names
// (with the stem put in, or by second expansion), and each name must exist,
// be mentioned, be found along the search paths, or (in the second pass)
// be makeable by another rule as an intermediate file.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/automatic_variables.h"
#include "graph/dir_cache.h"
#include "graph/implicit_search_internal.h"
#include "graph/vpath.h"
#include "output/debug_print.h"
#include "support/char_class.h"
#include "support/hash_table.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/text.h"
#include "vars/expand.h"
#include "vars/name_sequence.h"
#include "vars/variable.h"

namespace {

// Parses `text` (edited in place) into links named `prefix` + name, up to
// a character of `stop_classes`.
prereq_link *parse_names(char **cursor, uint16_t stop_classes,
                         const char *prefix) {
  return static_cast<prereq_link *>(
      parse_name_sequence(cursor, sizeof(prereq_link), stop_classes,
                          prefix && *prefix ? prefix : nullptr, 0));
}

void append_links(prereq_link ***tail, prereq_link *links, bool order_only) {
  for (prereq_link *l = links; l; l = l->next) {
    l->order_only = order_only;
    **tail = l;
    *tail = &l->next;
  }
}

// True when the name-sequence parser would give back exactly this one name:
// no blanks, escapes, archive parentheses, wildcards, '~' or leading "./".
constexpr std::array<bool, 256> parsed_specially = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\\', '(', '*', '?', '['}) table[c] = true;
  return table;
}();

bool parses_as_itself(const std::string &name) {
  if (name.empty() || name[0] == '~' || name.compare(0, 2, "./") == 0)
    return false;
  for (char c : name)
    if (parsed_specially[static_cast<unsigned char>(c)]) return false;
  return true;
}

// A pattern without second expansion: the stem (behind the directory part
// when that was set aside) in place of its '%'.  Most names need no
// parsing: those become `single`, named by `storage` and not interned
// (most of them are tried once and rejected); the caller frees the list
// unless it is `single`.
prereq_link *plain_names(const implicit_search &search,
                         const prereq_link *pattern, std::string &storage,
                         prereq_link &single, size_t *run_offset) {
  const char *text = prereq_name(pattern);
  const char *percent = strchr(text, '%');
  *run_offset = memo_untracked;
  if (percent) {
    size_t directory =
        search.current->directory_set_aside ? search.directory_length : 0;
    storage.assign(search.name, directory);
    storage.append(text, percent);
    if (search.stem_run_offset != memo_untracked)
      *run_offset = storage.size() + search.stem_run_offset;
    storage.append(search.stem, search.stem_length);
    storage.append(percent + 1);
  } else {
    storage = text;
  }
  if (parses_as_itself(storage)) {
    single = prereq_link{};
    single.name = storage.c_str();
    single.order_only = pattern->order_only;
    return &single;
  }
  implicit_memo_give_up();
  char *copy = xstrdup(storage.c_str());
  char *cursor = copy;
  prereq_link *links = parse_names(&cursor, cc_end, nullptr);
  free(copy);
  for (prereq_link *l = links; l; l = l->next)
    l->order_only = pattern->order_only;
  return links;
}

// The end of one word of a second-expansion text: a blank or the end, or
// just after a '|'; a «$(...)» or «${...}» reference is taken whole.
const char *expansion_word_end(const char *p) {
  while (*p && *p != ' ' && *p != '\t') {
    if (*p == '$' && (p[1] == '(' || p[1] == '{')) {
      char open = p[1], close = open == '(' ? ')' : '}';
      unsigned nesting = 1;
      for (p += 2; *p && nesting; ++p) {
        if (*p == open) ++nesting;
        if (*p == close) --nesting;
      }
      continue;
    }
    if (*p++ == '|') break;
  }
  return p;
}

// The target's variables as an expansion of the current rule must see
// them: its scope and automatic variables the first time in this search,
// $* as the new stem for each later rule.
void prepare_expansion(implicit_search &search) {
  file *f = search.target;
  if (!search.scope_ready) {
    ensure_file_scope(f);
    set_automatic_variables(f);
    search.scope_ready = true;
  } else if (search.stem_defined_for != search.current) {
    define_in_set("*", 1, search.stem, origin_automatic, false,
                  f->links().variables->set, nullptr);
  }
  search.stem_defined_for = search.current;
}

// The expansion of one word, parsed into names; names after a '|' in it
// are order-only.
void expand_word(implicit_search &search, const std::string &word,
                 const std::string &prefix, bool order_only,
                 prereq_link ***tail) {
  prepare_expansion(search);
  char *expanded = expand_to_new(word.c_str(), search.target);
  char *cursor = expanded;
  for (;;) {
    prereq_link *links =
        parse_names(&cursor, order_only ? cc_end : cc_pipe, prefix.c_str());
    append_links(tail, links, order_only);
    if (*cursor != '|') break;
    ++cursor;
    order_only = true;
  }
  free(expanded);
}

// A pattern awaiting second expansion, word by word: '%' becomes "$*" and
// a lone '|' makes the rest order-only.
prereq_link *expanded_names(implicit_search &search,
                            const prereq_link *pattern) {
  std::string directory = set_aside_directory(search);
  bool order_only = pattern->order_only;
  prereq_link *head = nullptr;
  prereq_link **tail = &head;
  const char *p = prereq_name(pattern);
  while (*(p = skip_blanks(p))) {
    const char *end = expansion_word_end(p);
    std::string word(p, end);
    p = end;
    if (word == "|" && !order_only) {
      order_only = true;
      continue;
    }
    size_t percent = word.find('%');
    if (percent != std::string::npos) word.replace(percent, 1, "$*");
    expand_word(search, word,
                percent != std::string::npos ? directory : std::string(),
                order_only, &tail);
  }
  return head;
}

// Longer lists of the target's prerequisites are walked only for names
// that may be on them.
constexpr unsigned longest_walked_list = 32;

// A bit per hash of each name on the list: a goal that lists every object
// is asked about names it does not list (a failed search of «all» tries
// «all.o», «all.c» ...), which the bits rule out without a walk.  Costs a
// hash per listed name, where an index by name cost an allocation each.
void fill_listed_filter(implicit_search &search, unsigned count) {
  size_t bits = 64;
  while (bits < 16ul * count) bits *= 2;
  search.listed_filter.assign(bits / 64, 0);
  for (const prereq_link *d = search.target->prereqs; d; d = d->next) {
    size_t at = string_hash_primary(prereq_name(d)) & (bits - 1);
    search.listed_filter[at / 64] |= uint64_t{1} << (at % 64);
  }
}

bool may_be_listed(const implicit_search &search, const char *name) {
  size_t bits = search.listed_filter.size() * 64;
  size_t at = string_hash_primary(name) & (bits - 1);
  return search.listed_filter[at / 64] >> (at % 64) & 1;
}

// The first of the target's own prerequisites named `name`, or null.
const prereq_link *listed_as_prerequisite(implicit_search &search,
                                          const char *name) {
  if (!search.listed_filter.empty() && !may_be_listed(search, name))
    return nullptr;
  unsigned walked = 0;
  for (const prereq_link *d = search.target->prereqs; d; d = d->next) {
    if (strcmp(prereq_name(d), name) == 0) return d;
    ++walked;
  }
  if (walked >= longest_walked_list && search.listed_filter.empty())
    fill_listed_filter(search, walked);
  return nullptr;
}

// What can_be_had met on the way: a permanent copy of the name, and the
// database's record of it (found under exactly that name, as a later
// lookup would find it again).
struct name_met {
  const char *name = nullptr;
  file *record = nullptr;
};

// Exists, is mentioned, or is found along the search paths.
bool can_be_had(implicit_search &search, const char *name, name_met *met) {
  if (const prereq_link *d = listed_as_prerequisite(search, name)) {
    met->name = prereq_name(d);
    // A plain record (never renamed, merged or chained) is the one its
    // name finds, as long as the lookup takes the name as it is.
    if (!d->name && !d->file->more &&
        !(name[0] == '.' && (name[1] == '/' || name[1] == '\\')))
      met->record = d->file;
    return true;
  }
  if (file *f = file_lookup(name)) {
    // A lookup drops a leading "./": such a record is named otherwise.
    if (strcmp(f->name, name) == 0) *met = {f->name, f};
    return true;
  }
  if (file_exists(name)) return true;
  const char *found = search_vpath(name, nullptr, nullptr, nullptr);
  if (!found) return false;
  debug_print(debug_implicit, search.depth,
              "Found prerequisite '%s' as VPATH '%s'\n", name, found);
  return true;
}

// The record itself came from the system allocator; its rarer members,
// when it had any, are permanent like every record's.
void free_temporary_record(file *made) {
  if (made->links().variables) free_variable_set(made->links().variables->set);
  free(made);
}

// A nested search for a rule that makes `name`; the temporary record it
// filled, or null (the name is then remembered as impossible).
file *find_intermediate(implicit_search &search, const char *name,
                        size_t run_offset) {
  debug_print(debug_implicit, search.depth,
              "Looking for a rule with intermediate file '%s'.\n", name);
  auto *made = static_cast<file *>(xcalloc(sizeof(file)));
  made->name = name;
  implicit_memo_give_offset(run_offset);
  if (search_pattern_rules(made, false, search.depth + 1, search.level + 1))
    return made;
  free_temporary_record(made);
  mark_name_missing(name);
  implicit_memo_note_marked(name, run_offset);
  return nullptr;
}

// One name the rule needs; false when the rule fails on it.  The name
// may be a passing text: it is interned once it is kept.
bool check_name(implicit_search &search, const prereq_link *name_link,
                bool rule_prerequisite, size_t run_offset) {
  const char *name = name_link->name;
  const char *kind = rule_prerequisite ? "rule" : "implicit";
  if (name_known_missing(name)) {
    implicit_memo_note_impossible(name);
    debug_print(debug_implicit, search.depth,
                "Rejecting impossible %s prerequisite '%s'.\n", kind, name);
    search.current->r = nullptr;  // not worth a second pass either
    return false;
  }
  debug_print(debug_implicit, search.depth, "Trying %s prerequisite '%s'.\n",
              kind, name);
  name_met met;
  bool found = can_be_had(search, name, &met);
  if (found)
    implicit_memo_note_found();
  else
    implicit_memo_note_missing(name, run_offset);
  if (!found && !search.allow_intermediates) return false;
  name = met.name ? met.name : strcache_intern(name);
  prerequisite_slot slot{name, nullptr, nullptr, name_link->order_only != 0,
                         met.record};
  if (!found) {
    file *made = find_intermediate(search, name, run_offset);
    if (!made) return false;
    // The nested search left the target pattern it used in the name.
    slot.pattern = made->name;
    made->name = name;
    slot.intermediate = made;
  }
  search.slots.push_back(slot);
  if (search.slots.size() > rule_store.max_rule_prereqs)
    rule_store.max_rule_prereqs = static_cast<unsigned>(search.slots.size());
  return true;
}

}  // namespace

std::string set_aside_directory(const implicit_search &search) {
  if (!search.current->directory_set_aside) return std::string();
  return std::string(search.name, search.directory_length);
}

bool try_rule_prerequisites(implicit_search &search) {
  for (const prereq_link *pattern = search.current->r->prereqs; pattern;
       pattern = pattern->next) {
    std::string storage;
    prereq_link single;
    size_t run_offset = memo_untracked;
    prereq_link *names =
        pattern->needs_second_expansion
            ? expanded_names(search, pattern)
            : plain_names(search, pattern, storage, single, &run_offset);
    if (names != &single) run_offset = memo_untracked;
    const char *pattern_text = prereq_name(pattern);
    bool fits = true;
    for (prereq_link *n = names; n && fits; n = n->next)
      fits =
          check_name(search, n, strcmp(n->name, pattern_text) == 0, run_offset);
    if (names != &single) free_prerequisites(names);
    if (!fits) return false;
  }
  return true;
}

void discard_slots(implicit_search &search) {
  for (prerequisite_slot &slot : search.slots) {
    if (!slot.intermediate) continue;
    free_prerequisites(slot.intermediate->prereqs);
    free_prerequisites(slot.intermediate->links().also_makes);
    free_temporary_record(slot.intermediate);
  }
  search.slots.clear();
}
