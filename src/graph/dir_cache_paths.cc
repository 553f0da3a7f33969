// Questions about whole paths: split into directory and name, then asked
// of the directory's cached names.
#include <cstring>
#include <string>

#include "graph/dir_cache_internal.h"
#include "support/member_name.h"
#include "support/memory.h"

void split_directory_and_name(const char *path,
                              const host_conventions &conventions,
                              std::string *directory, const char **name) {
  const char *end = strrchr(path, '/');
  if (conventions.backslash_separates) {
    const char *backslash = strrchr(path, '\\');
    if (backslash && (!end || backslash > end)) end = backslash;
  }
  const bool drive = conventions.drive_letters && path[0] && path[1] == ':';
  if (!end && drive) end = path + 1;
  if (!end) {
    *directory = ".";
    *name = path;
    return;
  }
  *name = end + 1;
  if (end == path) {
    *directory = "/";
    return;
  }
  // «C:/x» lives in «C:/» and «C:x» in «C:», never in "C".
  if (drive && end < path + 3)
    directory->assign(path, static_cast<size_t>(end + 1 - path));
  else
    directory->assign(path, static_cast<size_t>(end - path));
}

namespace {

// The directory of `path` when it is the one asked about last: the path
// then starts with that directory's text and a separator, and holds no
// other separator (nor a drive, where that would count) after it.
directory *last_directory_of(const char *path, const char **name) {
  directory_cache_state &cache = directory_cache;
  const std::string &text = cache.last_directory_text;
  size_t length = text.size();
  if (!cache.last_directory || length < 1 || text == "/" ||
      strncmp(path, text.data(), length) != 0 || path[length] != '/')
    return nullptr;
  const host_conventions &conventions = host();
  if (conventions.drive_letters && length < 3 && path[0] && path[1] == ':')
    return nullptr;
  for (const char *p = path + length + 1; *p; ++p)
    if (*p == '/' || (*p == '\\' && conventions.backslash_separates))
      return nullptr;
  *name = path + length + 1;
  return cache.last_directory;
}

directory *directory_of(const char *path, const char **name) {
  if (directory *d = last_directory_of(path, name)) return d;
  std::string directory_part;
  split_directory_and_name(path, host(), &directory_part, name);
  directory_cache_state &cache = directory_cache;
  if (cache.last_directory && cache.last_directory_text == directory_part)
    return cache.last_directory;
  cache.last_directory = lookup_directory(directory_part.c_str());
  cache.last_directory_text = std::move(directory_part);
  return cache.last_directory;
}

bool archive_member_exists(const char *path, bool *is_member) {
  std::string archive, member;
  *is_member = archive_hooks.archive_member_date &&
               split_archive_member(path, &archive, &member);
  if (!*is_member) return false;
  int64_t seconds;
  return archive_hooks.archive_member_date(archive.c_str(), member.c_str(),
                                           &seconds);
}

}  // namespace

bool file_exists(const char *path) {
  bool is_member;
  bool member_exists = archive_member_exists(path, &is_member);
  if (is_member) return member_exists;
  const char *name;
  directory *d = directory_of(path, &name);
  return directory_has_name(d->contents, name);
}

void mark_name_missing(const char *path) {
  const char *name;
  directory *d = directory_of(path, &name);
  mark_name_missing_in(d, name);
}

namespace {

// The contents that a directory's impossible names go to: a directory that
// could not be examined still records them.
directory_contents *contents_for_marks(directory *d) {
  if (!d->contents)
    d->contents =
        static_cast<directory_contents *>(xcalloc(sizeof(directory_contents)));
  if (!d->contents->names.slots) init_names_table(d->contents);
  return d->contents;
}

}  // namespace

void mark_names_missing_in(directory *d, const deferred_missing_names &group) {
  directory_contents *contents = contents_for_marks(d);
  if (!contents->deferred_missing)
    contents->deferred_missing = new std::vector<deferred_missing_names>();
  contents->deferred_missing->push_back(group);
}

bool deferred_missing(const directory_contents *contents, const char *name) {
  if (!contents->deferred_missing) return false;
  size_t length = strlen(name);
  for (const deferred_missing_names &group : *contents->deferred_missing) {
    size_t before = group.before->size(), after = group.after->size();
    if (length <= before + after) continue;
    // Most groups differ in their last character (a suffix): no call then.
    if (after > 0 && name[length - 1] != (*group.after)[after - 1]) continue;
    if (memcmp(name, group.before->data(), before) != 0 ||
        memcmp(name + length - after, group.after->data(), after) != 0)
      continue;
    if (group.runs->contains(
            std::string_view(name + before, length - before - after)))
      return true;
  }
  return false;
}

void mark_name_missing_in(directory *d, const char *name) {
  contents_for_marks(d);
  if (dir_name_entry *entry = find_name_entry(d->contents, name))
    entry->impossible = 1;
  else
    add_name_entry(d->contents, name, true);
}

bool name_known_missing(const char *path) {
  const char *name;
  directory *d = directory_of(path, &name);
  if (!d->contents || !d->contents->names.slots) return false;
  dir_name_entry *entry = find_name_entry(d->contents, name);
  return (entry && entry->impossible) || deferred_missing(d->contents, name);
}
