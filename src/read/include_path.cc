// The directories searched for included makefiles: the -I list, then the
// built-in ones, keeping only those that exist.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "read/read_makefile.h"
#include "read/read_makefiles.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "vars/name_sequence.h"
#include "vars/variable.h"

// Stays null until build_include_path runs; open_on_include_path skips the search while it is
// null.
const char **include_directories = nullptr;

namespace {

const char *const builtin_include_directories[] = {
    ".", "/usr/zuv/include", "/usr/local/include", "/usr/include"};

bool is_directory(const std::string &name) {
  struct stat status;
  int result;
  // A stat call interrupted by a signal is retried; a path that is missing or cannot be examined
  // counts as no directory.
  do {
    result = stat(name.c_str(), &status);
  } while (result != 0 && errno == EINTR);
  return result == 0 && S_ISDIR(status.st_mode);
}

void add_if_directory(std::vector<const char *> &kept, std::string name) {
  if (name[0] == '~') {
    // When expand_tilde gives nothing, the name is kept as written.
    if (char *home = expand_tilde(name.c_str())) {
      name = home;
      free(home);
    }
  }
  // Trailing slashes are stripped only after the check, and one character always stays: "inc//"
  // becomes "inc", while "/" stays "/".
  if (!is_directory(name)) return;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  kept.push_back(strcache_intern(name.c_str()));
}

}  // namespace

void build_include_path(const string_list *include_dirs) {
  std::vector<const char *> kept;
  // Empty -I entries are skipped; duplicates are kept, so a directory can appear twice.
  for (unsigned i = 0; include_dirs && i < include_dirs->count; ++i)
    if (include_dirs->list[i][0]) add_if_directory(kept, include_dirs->list[i]);
  for (const char *directory : builtin_include_directories)
    add_if_directory(kept, directory);
  // One extra slot holds the null terminator that ends the search loop.
  auto **array = static_cast<const char **>(
      xmalloc((kept.size() + 1) * sizeof(const char *)));
  for (size_t i = 0; i < kept.size(); ++i) {
    array[i] = kept[i];
    assign_variable(nullptr, ".INCLUDE_DIRS", kept[i], origin_default,
                    flavor_append, false);
  }
  array[kept.size()] = nullptr;
  include_directories = array;
}
