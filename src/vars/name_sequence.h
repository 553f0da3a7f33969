// Splitting a text into file names: targets, prerequisites, include and load
// lists, wildcard results.  Honours backslash escapes, drive letters where
// the host has them, archive groups «lib(a b c)», '~' and wildcards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One parsed name.  Callers may ask for larger zeroed records that begin
// with these two fields.
struct name_item {
  name_item *next;
  const char *name;  // interned, or a heap copy under seq_no_cache
};

enum sequence_flags : unsigned {
  seq_no_strip = 1,    // keep a leading "./"
  seq_no_archive = 2,  // no archive-member syntax
  seq_no_glob = 4,     // literal names: no '~', archive split or wildcards
  seq_exists = 8,      // always glob; drop names that match no file
  seq_no_cache = 16,   // heap copies instead of interned names
};

// Results of a wildcard expansion hook.
enum glob_status { glob_matched, glob_no_match, glob_failed };

// Services later subsystems provide: the directory cache expands wildcards,
// the archive reader lists members.  Without them a wildcard matches
// nothing and the name is kept as written (or dropped under seq_exists).
struct name_sequence_hooks {
  glob_status (*glob)(const char *pattern, std::vector<std::string> *matches);
  // Members of `archive` matching `pattern`, as names archive(member); a
  // pattern without wildcards gives its own name when that member exists.
  void (*archive_members)(const char *archive, const char *pattern,
                          std::vector<std::string> *names);
};
extern name_sequence_hooks sequence_hooks;

// Parses names from *cursor up to a character of `stop_classes` (or the
// end), where the cursor is left.  Each record is `record_size` bytes
// (at least a name_item), zeroed, named `prefix` + name.
void *parse_name_sequence(char **cursor, size_t record_size,
                          uint16_t stop_classes, const char *prefix,
                          unsigned flags);

// The same parse without prefix or records: the interned names are
// appended to `names`, in order (seq_no_cache does not apply).
void parse_name_list(char **cursor, uint16_t stop_classes, unsigned flags,
                     std::vector<const char *> *names);

// "~" or "~/..." with the home directory put in; null for "~user" or when
// no home directory is known.  The caller frees the result.
char *expand_tilde(const char *name);
