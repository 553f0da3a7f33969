// The word-by-word logic of the file-name functions, with the host's
// conventions (separators, drive letters) passed in as data so that both
// hosts' behaviour can be exercised anywhere.
#pragma once
#include <cstddef>
#include <string>

#include "support/host/host.h"

// dir (basename false) or basename of each word of `names`, written at `o`.
char *write_dir_or_basename(char *o, const char *names, bool basename,
                            const host_conventions &conventions);
// notdir (suffix false) or suffix of each word of `names`, written at `o`.
char *write_notdir_or_suffix(char *o, const char *names, bool suffix,
                             const host_conventions &conventions);

// Longest absolute name abspath produces, its terminator included.
constexpr size_t absolute_name_limit = 1024;

// The absolute form of [word, word + length): "." and ".." resolved by
// text, separators written as '/', no trailing separator except the root's.
// `current_directory` is null when unknown.  False when the word is dropped
// (too long, or relative with no known current directory).
bool absolute_name(const char *word, size_t length,
                   const char *current_directory,
                   const host_conventions &conventions, std::string &result);
