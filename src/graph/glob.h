// Wildcard expansion of a path pattern, one component at a time, listing
// directories through caller-supplied functions (the directory cache
// supplies its own, so listings come from the cache).
#pragma once
#include <string>
#include <vector>

#include "support/host/host.h"
#include "vars/name_sequence.h"

enum glob_flags : unsigned {
  glob_nosort = 4,          // names in the order the directory gave them
  glob_altdirfunc = 0x200,  // the usual flag for caller-supplied functions;
                            // glob_expand always uses them
};

// How a glob run reaches the file system.
struct glob_directory_functions {
  // A cursor over the names of a directory, or null when it cannot be
  // listed.
  void *(*open_directory)(const char *path);
  // The next name (valid until the cursor is closed), or null at the end.
  const char *(*read_directory)(void *cursor);
  void (*close_directory)(void *cursor);
  // Whether `path` exists; *is_directory tells whether it is a directory.
  bool (*status)(const char *path, bool *is_directory);
  // The same without following a final symbolic link; may be null.
  bool (*link_status)(const char *path, bool *is_directory);
};

// Appends to `matches` the names matching `pattern`: glob_matched,
// glob_no_match.  Wildcards in a component never match a separator or a
// leading '.'.  A component without wildcards is taken as written (its
// quoting '\' removed); a final one must exist.  A pattern ending in a
// separator matches directories only.  Without glob_nosort the names are
// sorted.
glob_status glob_expand(const char *pattern, unsigned flags,
                        const glob_directory_functions &functions,
                        const host_conventions &conventions,
                        std::vector<std::string> *matches);
