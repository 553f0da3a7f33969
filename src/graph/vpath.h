// Search paths: directories where a name that does not exist as written is
// looked for.  `vpath PATTERN DIRS` lists apply to names matching PATTERN
// (in the order of the directives), the VPATH variable to every name.
// GPATH names the directories whose files are rebuilt where they were
// found instead of under the name the makefile gave.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "graph/file.h"
#include "support/host/host.h"

// One search path: a pattern and its directories.
struct vpath_entry {
  vpath_entry *next;
  const char *pattern;  // interned; at most one '%'
  const char *percent;  // the '%' within `pattern`, or null
  unsigned pattern_length;
  const char **search_dirs;  // null-terminated; interned directory-cache
                             // names, in order
  unsigned longest_dir;      // length of the longest of them
};

// Process-wide state of the search paths.
struct search_path_state {
  // From vpath directives.  Newest first while reading; build_vpath_lists
  // puts them in the order of the directives.
  vpath_entry *entries = nullptr;
  vpath_entry *general = nullptr;  // from VPATH, pattern "%"
  vpath_entry *gpath = nullptr;    // from GPATH, pattern "%"
};
extern search_path_state search_paths;

// Installs the vpath directive in the reader and the path-list rewriting
// used for PATH in children's environments.  Call before reading
// makefiles.
void install_search_paths();

// «vpath PATTERN DIRS» adds an entry; «vpath PATTERN» removes the entries
// of that pattern; «vpath» removes all.  Takes over `pattern` (a heap copy,
// may be null); `directories` may be null.
void vpath_directive(char *pattern, const char *directories);
// Once after reading: puts the directive entries in order and builds the
// VPATH and GPATH entries from the variables' values.
void build_vpath_lists();

// Looks `name` up along the search paths whose pattern it matches, then
// VPATH.  Returns the found path (interned) or null.  `time_out` (may be
// null) receives the file's time when it was read from disk or is a
// special time of a file record, else 0.  `entry_index` / `dir_index` (may
// be null) receive the position of the search path (the VPATH entry counts
// after every vpath entry) and of the directory within it.
const char *search_vpath(const char *name, file_timestamp *time_out,
                         unsigned *entry_index, unsigned *dir_index);
// True when the first `length` characters of `text` are exactly one of
// the GPATH directories.
bool search_gpath(const char *text, size_t length);

// The elements of a directory list as the host separates them (blanks and
// the path-list separator; on hosts with drive letters also ':' where it
// cannot be a drive's colon), each with one trailing '/' dropped; "." and
// "./" are left out.
std::vector<std::string> split_search_dirs(const char *text,
                                           const host_conventions &conventions);
// Rewrites a directory list written with ':' or ';' (and blanks) between
// elements so that `delimiter` alone separates them, leaving drive colons
// («C:/a») and quoted elements alone.  Returns `text`.
char *normalize_path_list(char *text, char delimiter);

// The entry for a pattern and directory text, or null when no directory
// remains.  The pattern's quoted '%' handling is the caller's.
vpath_entry *make_vpath_entry(const char *pattern, const char *directories,
                              const host_conventions &conventions);

// "-lNAME" looked up with the patterns of .LIBPATTERNS in the working
// directory, along the search paths and in the standard library
// directories.  The found name (interned) or null; `time_out` (may be
// null) receives its time.
const char *search_library(const char *name, file_timestamp *time_out);

// The -p section "# VPATH Search Paths".
void print_vpath_section();
