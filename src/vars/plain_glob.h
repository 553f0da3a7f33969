// A plain wildcard expansion over the file system, used for «*», «?» and
// «[...]» in file names until a directory cache takes over the hook.  Names
// are listed in the directory's own order (not sorted); a name beginning
// with '.' is matched only by a pattern component beginning with '.'.
#pragma once
#include <string>
#include <vector>

#include "support/host/host.h"
#include "vars/name_sequence.h"

// Appends to `matches` the existing names `pattern` matches.
glob_status plain_glob(const char *pattern, std::vector<std::string> *matches);

// Whether `name` (one directory entry) matches one component of a pattern.
// A backslash escapes the next character unless the host separates
// directories with it.
bool glob_component_matches(const char *pattern, const char *name,
                            const host_conventions &conventions);

// Installs plain_glob as the name-sequence wildcard hook when none is set.
void install_plain_glob();
