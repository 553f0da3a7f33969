// The file database: one `file` record per target or prerequisite name,
// the prerequisite links between them, the modification-time value they
// hold, and the recipe record a target carries.  Records are never freed; a
// record merged into another leads to it through `merged_into`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "output/location.h"
#include "support/hash_table.h"

struct host_conventions;
struct scope_node;

// ---- Modification times ----------------------------------------------------

// A modification time as the update engine compares it.  The low values are
// reserved:
//   0  (timestamp_unknown)   not yet looked up
//   1  (timestamp_missing)   the file does not exist
//   2  (timestamp_very_old)  older than any existing file (-o files)
//   3 and above              an existing file: nanoseconds since 1970-01-01
//                            UTC plus 3 (whole seconds only on hosts whose
//                            conventions say one_second_times)
//   timestamp_newest         newer than any file (-W files)
// Compare values as plain unsigned numbers.
using file_timestamp = uint64_t;

constexpr file_timestamp timestamp_unknown = 0;
constexpr file_timestamp timestamp_missing = 1;
constexpr file_timestamp timestamp_very_old = 2;
constexpr file_timestamp timestamp_first_existing = 3;
constexpr file_timestamp timestamp_newest = UINT64_MAX;
constexpr uint64_t timestamp_ticks_per_second = 1000000000;

// The timestamp of a file time given as seconds and nanoseconds since 1970.
// Hosts with whole-second times drop the nanoseconds.  A time that does not
// fit gives timestamp_newest and the error "%s: Timestamp out of range;
// substituting %s" (`name`, or "Current time" when null); a time before
// 1970 counts as the oldest existing time.
file_timestamp timestamp_from_seconds(const char *name, int64_t seconds,
                                      long nanoseconds);
// The same under the given host's conventions (tests use the other host's).
file_timestamp timestamp_from_seconds_on(const host_conventions &conventions,
                                         const char *name, int64_t seconds,
                                         long nanoseconds);
// The time of `name` on disk: timestamp_missing when it does not exist.
// A failure other than absence is reported ("stat: NAME: ...").
file_timestamp stat_mtime(const char *name);
// The current time as a timestamp; `resolution_ns` (may be null) receives
// the resolution of file times compared against it.
file_timestamp timestamp_now(long *resolution_ns);
// Whole seconds since 1970 of an existing-file timestamp.
int64_t timestamp_seconds(file_timestamp value);
// Nanoseconds within the second (always 0 on whole-second hosts).
long timestamp_nanoseconds(file_timestamp value);
// "YYYY-MM-DD HH:MM:SS" in local time (the seconds as a plain number when
// the calendar conversion fails).  `buffer` holds at least
// timestamp_text_size bytes; returns it.
constexpr size_t timestamp_text_size = 36;
char *format_timestamp(char *buffer, file_timestamp value);

// ---- Results and states ----------------------------------------------------

// The outcome of updating a file.  Results of several files combine with
// bitwise OR; any non-zero combination counts as a failure.
enum update_result : uint8_t {
  result_success = 0,
  result_none = 1,      // nothing was tried yet
  result_question = 2,  // under -q: out of date
  result_failed = 3,
};

enum command_state : uint8_t {
  state_not_started = 0,
  state_deps_running = 1,  // prerequisites are being made
  state_running = 2,       // the recipe is running
  state_finished = 3,
};

// ---- Recipes
// -----------------------------------------------------------------

// Bits of commands::line_flags and of file::recipe_flags.
enum recipe_line_flags : uint8_t {
  line_recursive = 0x1,      // '+' or $(MAKE): runs even under -n, -t, -q
  line_silent = 0x2,         // '@'
  line_ignore_errors = 0x4,  // '-'
};

// One recipe, shared by every target of the rule that gave it.
struct commands {
  makefile_location location;  // file_name null for built-in recipes
  const char *text;            // interned: the lines as read, joined by '\n',
                               // without their recipe-prefix character;
                               // continuations kept
  char **lines;                // the command lines; null until split
  uint8_t *line_flags;         // recipe_line_flags, one per line
  uint16_t line_count;
  char recipe_prefix;  // .RECIPEPREFIX when the recipe was read
  bool any_recursive;  // some line has line_recursive
};

// A new record with the first `length` bytes of `text` (interned), not
// split.
commands *new_commands(const makefile_location *where, const char *text,
                       size_t length, char recipe_prefix);
// The -p form of a recipe: "#  recipe to execute" with its origin, then
// each line (continued lines kept whole) behind vars.current_recipe_prefix.
void print_recipe(const commands *recipe);

// ---- Files and links -------------------------------------------------------

struct prereq_link;
struct file;

// The members that few records need: double-colon chains, merges,
// multi-target pattern rules and variable scopes.  A record gets them on
// first write (file::edit_links), so the common record stays small.
struct file_links {
  const char *hname;              // the key in the file table when it is not
                                  // the name (a search-path name), or null
  prereq_link *also_makes;        // targets made by the same recipe
  file *chain_next;               // next record of a double-colon chain
  file *chain_last;               // in the first record of a chain: its last
                                  // record (null: the record is alone)
  file *merged_into;              // the record this one was merged into
  file *double_colon_head;        // first record of the chain (itself there);
                                  // null for single-colon targets
  scope_node *variables;          // target-specific scope chain, or null
  scope_node *pattern_variables;  // pattern-specific scope node, or null
};

// What links() answers for a record that has none.
extern const file_links no_file_links;

struct file {
  const char *name;      // interned; as the makefiles gave it, or the
                         // search-path name once that is adopted
  prereq_link *prereqs;  // normal and order-only, in the order given
  commands *recipe;
  const char *stem;  // interned or null: implicit or static pattern stem
  file *parent;      // whose prerequisite list led the update engine here
  file_links *more;  // null until one of the rarer members is set
  file_timestamp mtime;
  file_timestamp mtime_before_update;
  uint8_t recipe_flags;  // line_silent / line_ignore_errors for every line
  enum update_result update_result;
  enum command_state command_state;

  unsigned builtin : 1;              // made by the built-in defaults
  unsigned precious : 1;             // .PRECIOUS: never deleted
  unsigned loaded : 1;               // a loaded object (load directive)
  unsigned low_resolution_time : 1;  // .LOW_RESOLUTION_TIME, archive members
  unsigned implicit_searched : 1;    // implicit rule search was done
  unsigned in_progress : 1;          // prerequisites being walked (loops)
  unsigned updated : 1;              // its update is over for this run
  unsigned is_target : 1;            // appeared as a target of a rule
  unsigned command_line_target : 1;  // a goal on the command line
  unsigned phony : 1;                // .PHONY
  unsigned intermediate : 1;         // deleted after the run when made
  unsigned secondary : 1;            // .SECONDARY: intermediate, kept
  unsigned dontcare : 1;             // failing to make it is no error
  unsigned ignore_vpath : 1;         // remade under its own name
  unsigned pattern_variables_searched : 1;
  unsigned considered : 1;             // compared with the engine's pass marker
  unsigned diagnostic_suppressed : 1;  // "No rule" was held back (dontcare)

  // Interned: the key in the file table, which is the name unless the
  // record was renamed to a search-path name it does not use yet.
  const char *hname() const { return more && more->hname ? more->hname : name; }
  void set_hname(const char *key);

  // The rarer members, for reading.
  const file_links &links() const { return more ? *more : no_file_links; }
  // The rarer members, for writing (created on first use).
  file_links &edit_links();
};

// One prerequisite link; also the element of goal lists, the makefile list
// and also_makes.  It begins like a name_item, so the name-sequence parser
// can produce these records directly.
struct prereq_link {
  prereq_link *next;
  const char *name;  // interned; the name until `file` is set, then null
  const char *stem;  // interned or null: the static-pattern stem
  struct file *file;
  uint8_t marks;            // changed/missing (update engine), read flags of a
                            // makefile, or "a recipe ran" for a goal
  unsigned order_only : 1;  // after '|'
  unsigned static_pattern : 1;  // the name still holds the pattern's '%'
  unsigned needs_second_expansion : 1;  // expanded again after reading
  unsigned dontcare : 1;                // failing to make it is no error
};

// The name of a link: its own while unresolved, else its file's.
inline const char *prereq_name(const prereq_link *link) {
  return link->name ? link->name : link->file->name;
}

// The record in use for `f` (following merged_into).
inline file *follow_merged(file *f) {
  while (f && f->links().merged_into) f = f->links().merged_into;
  return f;
}

// The first record of f's name: its double-colon head, or f.
inline file *chain_head(file *f) {
  file *head = f->links().double_colon_head;
  return head ? head : f;
}

// In the first record of a name: the last record of its chain (itself
// when alone).
inline file *chain_last(file *f) {
  file *last = f->links().chain_last;
  return last ? last : f;
}

// ---- The database
// ------------------------------------------------------------

// Process-wide state of the file database.
struct file_database_state {
  hash_table table{};             // file records keyed by hname()
  file *default_file = nullptr;   // .DEFAULT
  file *suffixes_file = nullptr;  // .SUFFIXES (made by the suffix rules)
  bool all_secondary = false;     // .SECONDARY without prerequisites
  bool not_parallel = false;      // .NOTPARALLEL is a target
  // Every directory part (up to its last separator) and key of a name the
  // table has held (name_shape.h), as "dir\0key"; implicit search asks it
  // whether a name of some form may be a target.
  std::unordered_set<uint64_t> name_shapes;
  // Every key the table has held that starts with '.' and has no
  // separator («.c.o», «.PHONY»), in the order stored: the suffix rules
  // are found among them instead of by looking up every pair of suffixes.
  std::vector<const char *> dot_keys;
  // -B in force for the current phase (the driver sets it): every file is
  // remade and $? lists every prerequisite.
  bool always_make_effective = false;
  // Every record made, in the order made, file_block_records to a block:
  // the walks over all records (after reading, at exit) then read memory
  // in sequence instead of jumping through the table's slots, which for a
  // large tree costs a cache miss per record.
  std::vector<file *> record_blocks;
  size_t record_count = 0;
  // Moves whenever the table gains a key (a new record, or one renamed):
  // what a lookup answered stays true until it moves.
  unsigned long key_generation = 0;
};
extern file_database_state files;
constexpr size_t file_block_records = 512;

// Calls `act` for every record made before the call that is still in use
// (not merged into another), in the order made.  With `heads_only` a
// double-colon chain is visited once, through its first record.  Records
// that `act` enters are not visited.
template <typename action>
void for_each_file_record(bool heads_only, action act) {
  const size_t count = files.record_count;
  for (size_t i = 0; i < count; ++i) {
    file *f =
        &files.record_blocks[i / file_block_records][i % file_block_records];
    file *head = chain_head(f);
    if (head->links().merged_into || f->links().merged_into) continue;
    if (heads_only && head != f) continue;
    act(f);
  }
}

// Creates the file table (1000 slots) and forgets every record.
void file_database_setup();

// The record stored under `name`, or null.  Leading "./" (and ".\" where
// backslash separates) pairs are skipped while something follows; a name
// that becomes empty is looked up as "./".
file *file_lookup(const char *name);
// The record for an interned name, creating it when needed.  A name that
// heads a double-colon chain gets a new record appended to the chain.
file *file_enter(const char *name);
// file_enter of any text (interned first).
file *file_enter_text(const char *name);
// file_lookup of an interned name, else file_enter: the record a name in a
// rule refers to, found with one search of the table when the name has no
// leading "./" to skip.
file *file_find_or_enter(const char *name);
// The same for an interned name that does not start with "." and a separator,
// whose string_hash_primary the caller has already (from interning it).
file *file_find_or_enter_hashed(const char *name, uint32_t hash);
// Changes the key of `f`, merging it into a record stored under `new_key`.
void file_rehash(file *f, const char *new_key);
// file_rehash, then name = hname() along the chain from `f`.
void file_rename(file *f, const char *new_name);
// Sets command_state of `f` and of every also_makes file.
// Whether the table has held a name in `directory` (its text up to and
// with the last separator, "" for none) whose last component has the key
// `shape` (name_shape.h).
bool file_table_has_shape(std::string_view directory, std::string_view shape);
void file_set_command_state(file *f, enum command_state state);

// ---- Prerequisite lists ----------------------------------------------------

// A zeroed link, and giving one back: every link of the graph comes and
// goes through these (free_prerequisites gives back a whole list).
prereq_link *new_prereq_link();
void free_prereq_link(prereq_link *link);
// split_prerequisites and enter_prerequisites (without a stem) in one pass,
// for a text of plain names only: false, with nothing done, for a text that
// needs the general parse.  The text may be changed in place.
bool enter_plain_prerequisites(char *text, prereq_link **links);
// Parses a prerequisite text (modified in place) into links; names after a
// '|' are order-only.
prereq_link *split_prerequisites(char *text);
// Resolves links from split_prerequisites: with `stem`, '%' in each name is
// replaced by it (empty results dropped); every link not awaiting second
// expansion gets its file.  Returns the list (its head may change).
prereq_link *enter_prerequisites(prereq_link *list, const char *stem);
// A copy of each link of the list (same names, files, stems and bits).
prereq_link *copy_prerequisites(const prereq_link *list);
// Frees the links of a list (not the files or names).
void free_prerequisites(prereq_link *list);
// Second expansion of one file's prerequisites.
void expand_prerequisites(file *f);

// ---- After reading, at exit, for -p ----------------------------------------

// Applies second expansion and the special targets once every makefile is
// read; sets reader.database_complete.
void complete_file_database();
// Deletes the intermediate files that were made; `signal` is 0 at the
// normal end and non-zero when called for a fatal signal.
void remove_intermediate_files(int signal);
// The "# Files" section of the data-base dump.
void print_files_section();
// Checks that the names held by records and links are interned.
void verify_files();

// ---- Services of other subsystems
// ---------------------------------------------

// The archive layer's services, installed at start-up; the directory cache,
// the update engine and the removal of half-made targets ask them.
struct archive_member_hooks {
  // The date of `member` inside the archive `archive`: false when the
  // member is not there.  Without it: archive-member names are plain names.
  bool (*archive_member_date)(const char *archive, const char *member,
                              int64_t *seconds);
  // Touches an archive member named archive(member): result_success or
  // result_failed (the hook reports failures).  Needed whenever
  // archive_member_date is installed.
  enum update_result (*touch_archive_member)(const char *name);
};
extern archive_member_hooks archive_hooks;

// Installs the variables subsystem's hooks that need file records
// (vars_hooks.file_variables, file_name, file_recipe_location) and the
// reader's rule intake, suffix-rule test and target-specific variables.
void install_file_database_hooks();
