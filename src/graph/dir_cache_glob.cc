// Wildcard expansion over the directory cache: glob lists directories from
// the cache's names tables, so names recorded as impossible are not listed
// and a directory is read from disk once however many patterns use it.
#include <cstring>
#include <string>
#include <vector>

#include "graph/dir_cache_internal.h"
#include "graph/dir_stream.h"
#include "graph/glob.h"
#include "support/host/host.h"

namespace {

// The names of one directory, taken when the cursor opens: later changes to
// the table (a rebuild as names are added) cannot disturb it.
struct names_cursor {
  std::vector<const char *> names;
  size_t next = 0;
};

void *cached_open(const char *path) {
  directory *d = lookup_directory(path);
  // A directory that did not exist when first asked about may have been
  // made by a recipe since.
  if (!d->contents) examine_directory(d);
  if (!d->contents || !d->contents->names.slots) return nullptr;
  directory_has_name(d->contents, nullptr);
  // Names read before the directory was removed are not listed.
  if (d->contents->vanished) return nullptr;
  auto *cursor = new names_cursor;
  const hash_table &names = d->contents->names;
  for (uint32_t i = 0; i < names.slot_count; ++i) {
    void *const *slot = &names.slots[i];
    if (hash_slot_is_vacant(slot)) continue;
    auto *entry = static_cast<const dir_name_entry *>(*slot);
    if (!entry->impossible && !deferred_missing(d->contents, entry->name))
      cursor->names.push_back(entry->name);
  }
  return cursor;
}

const char *cached_read(void *cursor) {
  auto *c = static_cast<names_cursor *>(cursor);
  return c->next < c->names.size() ? c->names[c->next++] : nullptr;
}

void cached_close(void *cursor) { delete static_cast<names_cursor *>(cursor); }

bool query_status(const char *path, bool *is_directory) {
  directory_status status;
  if (!query_directory_status(path, &status)) return false;
  *is_directory = status.is_directory;
  return true;
}

// «dir/.» exists only when «dir» is a directory (Windows would answer
// for «dir» itself).
bool dot_names_no_directory(const char *path) {
  size_t length = strlen(path);
  const bool backslash = host().backslash_separates;
  if (length < 2 || path[length - 1] != '.' ||
      !(path[length - 2] == '/' || (backslash && path[length - 2] == '\\')))
    return false;
  std::string parent(path, length - 2);
  bool parent_is_directory = false;
  if (parent.empty()) parent = "/";
  return !query_status(parent.c_str(), &parent_is_directory) ||
         !parent_is_directory;
}

bool cached_status(const char *path, bool *is_directory) {
  return !dot_names_no_directory(path) && query_status(path, is_directory);
}

bool cached_link_status(const char *path, bool *is_directory) {
  return !dot_names_no_directory(path) && query_link_status(path, is_directory);
}

}  // namespace

void setup_glob_hooks(glob_directory_functions *functions) {
  functions->open_directory = cached_open;
  functions->read_directory = cached_read;
  functions->close_directory = cached_close;
  functions->status = cached_status;
  functions->link_status = cached_link_status;
}

glob_status cached_glob(const char *pattern,
                        std::vector<std::string> *matches) {
  static glob_directory_functions functions{};
  if (!functions.open_directory) setup_glob_hooks(&functions);
  return glob_expand(pattern, glob_nosort | glob_altdirfunc, functions, host(),
                     matches);
}
