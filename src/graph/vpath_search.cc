// Looking a name up along the search paths, and the GPATH test.
#include <cstring>
#include <string>

#include "graph/dir_cache.h"
#include "graph/vpath.h"
#include "support/host/file_time.h"
#include "support/strcache.h"

namespace {

// For pattern "src/%.c", before is 4 and after is 2. The name "src/a.c" (length 7 ≥ 6) matches on
// the prefix "src/" and the suffix ".c". The length test keeps the prefix and suffix from
// overlapping, so "src/.c" matches but "src.c" does not. With no '%', the whole name must be
// equal.
bool pattern_matches(const vpath_entry *entry, const char *name) {
  if (!entry->percent) return strcmp(entry->pattern, name) == 0;
  size_t before = static_cast<size_t>(entry->percent - entry->pattern);
  size_t after = entry->pattern_length - before - 1;
  size_t length = strlen(name);
  return length >= before + after &&
         strncmp(name, entry->pattern, before) == 0 &&
         strcmp(name + length - after, entry->percent + 1) == 0;
}

// Names starting at a root (or a drive, on such hosts) are never looked up along the search paths.
bool absolute_name(const char *name, const host_conventions &conventions) {
  return name[0] == '/' ||
         (conventions.backslash_separates && name[0] == '\\') ||
         (conventions.drive_letters && name[0] && name[1] == ':');
}

// On hosts where '\\' also separates, the later of the two separators wins.
const char *last_separator(const char *name,
                           const host_conventions &conventions) {
  const char *slash = strrchr(name, '/');
  if (conventions.backslash_separates) {
    const char *backslash = strrchr(name, '\\');
    if (backslash && (!slash || backslash > slash)) slash = backslash;
  }
  return slash;
}

// A name whose record is a target is taken only from records that are
// targets too; one that exists on disk is taken either way.
bool candidate_record_fits(const char *candidate, bool name_is_target,
                           file_timestamp *time_out) {
  // A record whose time is very old or newest keeps that special time. Any other record gives
  // timestamp_unknown, which leaves the real time to be found later.
  file *record = file_lookup(candidate);
  if (!record || (name_is_target && !record->is_target)) return false;
  if (time_out)
    *time_out =
        record->mtime == timestamp_very_old || record->mtime == timestamp_newest
            ? record->mtime
            : timestamp_unknown;
  return true;
}

bool candidate_on_disk(const std::string &directory, const char *last,
                       const char *candidate, file_timestamp *time_out) {
  // The directory cache is asked first. A file it lists whose time cannot be read is passed over,
  // not reported.
  if (!dir_file_exists(directory.c_str(), last)) return false;
  int64_t seconds = 0;
  long nanoseconds = 0;
  if (read_file_time(candidate, &seconds, &nanoseconds) != file_time_found)
    return false;
  if (time_out)
    *time_out = timestamp_from_seconds(candidate, seconds, nanoseconds);
  return true;
}

// With directory "lib" and name "sub/x.c", the candidate is "lib/sub/x.c" and the cache is asked
// about "lib/sub". For "x.c" it is "lib/x.c" with directory "lib". The first directory where a
// record fits or the file exists wins.
const char *search_one_vpath(const vpath_entry *entry, const char *name,
                             file_timestamp *time_out, unsigned *dir_index) {
  const host_conventions &conventions = host();
  file *named = file_lookup(name);
  const bool name_is_target = named && named->is_target;
  const char *separator = last_separator(name, conventions);
  const char *last = separator ? separator + 1 : name;
  for (unsigned i = 0; entry->search_dirs[i]; ++i) {
    std::string candidate = entry->search_dirs[i];
    if (separator) {
      candidate += '/';
      candidate.append(name, static_cast<size_t>(separator - name));
    }
    if (conventions.backslash_separates && !candidate.empty() &&
        candidate.back() == '\\')
      candidate.back() = '/';
    // The directory to ask the cache about: the text before the last
    // component, without its '/' unless that is all there is.
    std::string directory = candidate;
    // Without this '/', a directory list element such as "/" would be followed by a doubled slash,
    // and a plain element would run into the file name.
    if (candidate.empty() || candidate.back() != '/') candidate += '/';
    candidate += last;
    if (candidate_record_fits(candidate.c_str(), name_is_target, time_out) ||
        candidate_on_disk(directory, last, candidate.c_str(), time_out)) {
      if (dir_index) *dir_index = i;
      return strcache_intern(candidate.c_str());
    }
  }
  return nullptr;
}

}  // namespace

// entry_index counts every directive entry passed, matching or not. When no directive entry gives
// a result, the VPATH entry's index equals the number of directive entries. dir_index holds the
// directory of the entry that found the name.
const char *search_vpath(const char *name, file_timestamp *time_out,
                         unsigned *entry_index, unsigned *dir_index) {
  if (absolute_name(name, host())) return nullptr;
  if (!search_paths.entries && !search_paths.general) return nullptr;
  if (entry_index) *entry_index = 0;
  if (dir_index) *dir_index = 0;
  for (const vpath_entry *entry = search_paths.entries; entry;
       entry = entry->next) {
    if (pattern_matches(entry, name))
      if (const char *found =
              search_one_vpath(entry, name, time_out, dir_index))
        return found;
    // The count is taken only here, after a failed search, so on success it still points at the
    // entry that matched.
    if (entry_index) ++*entry_index;
  }
  if (!search_paths.general) return nullptr;
  return search_one_vpath(search_paths.general, name, time_out, dir_index);
}

bool search_gpath(const char *text, size_t length) {
  const vpath_entry *gpath = search_paths.gpath;
  // A text longer than every GPATH directory cannot equal one of them, so it is rejected without
  // scanning the list.
  if (!gpath || length > gpath->longest_dir) return false;
  for (unsigned i = 0; gpath->search_dirs[i]; ++i)
    if (strlen(gpath->search_dirs[i]) == length &&
        strncmp(gpath->search_dirs[i], text, length) == 0)
      return true;
  return false;
}
