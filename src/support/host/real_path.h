// The name $(realpath) keeps for an existing file.
#pragma once
#include <string>

// POSIX: the system's resolution of `name`, symbolic links resolved.
// Windows: `absolute_name` (the abspath form of `name`) unchanged, no link
// resolved.  False when no file of that name exists.
bool host_real_path(const char *name, const std::string &absolute_name,
                    std::string &result);
