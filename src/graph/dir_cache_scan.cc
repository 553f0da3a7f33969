// Answering "is this name in the directory?" from the cache: names are
// read lazily from the directory's stream, and a directory read to its end
// is read again only when it may have changed since.  Checking costs a
// file-status query, so a miss checks only when the program did something
// that could have changed the directory (a recipe ran, the shell function
// ran: see support/file_system_changes.h) since the last check.
#include <cerrno>
#include <cstring>

#include "graph/dir_cache_internal.h"
#include "graph/dir_stream.h"
#include "output/messages.h"
#include "support/file_system_changes.h"
#include "support/host/host.h"

namespace {

// Whether the directory's time moved past the stored one (stored then).
bool time_moved(directory_contents *contents) {
  directory_status status;
  if (!contents->path_key) return false;
  contents->checked = file_system_changes();
  contents->vanished = !query_directory_status(contents->status_key, &status);
  if (contents->vanished || status.mtime <= contents->mtime) return false;
  contents->mtime = status.mtime;
  return true;
}

// Whether a directory read to its end may hold names not seen yet.
bool may_have_changed(directory_contents *contents, bool always_check) {
  if (!contents->path_key) return false;
  if (contents->fs_kind & fs_fat) {
    // FAT keeps no trustworthy directory times.
    contents->mtime = directory_clock_now();
    return true;
  }
  if (!always_check && contents->checked == file_system_changes()) return false;
  return time_moved(contents) || contents->racy;
}

bool start_rescan(directory_contents *contents) {
  contents->stream = open_directory_stream(contents->path_key);
  if (!contents->stream) return false;
  contents->opened = true;
  ++directory_cache.open_streams;
  contents->rescanning = true;
  note_listing_time(contents);
  return true;
}

// Reads names until `name` (may be null) is met; true when it was.
bool read_until(directory_contents *contents, const char *name) {
  while (const char *entry = read_directory_stream(contents->stream)) {
    if (contents->rescanning) {
      if (!find_name_entry(contents, entry))
        add_name_entry(contents, entry, false);
    } else {
      add_name_entry(contents, entry, false);
    }
    if (name && strcmp(entry, name) == 0) return true;
  }
  if (errno != 0)
    fatal(nullptr, "INTERNAL: readdir: %s\n", host_error_text(errno));
  --directory_cache.open_streams;
  close_directory_stream(contents->stream);
  contents->stream = nullptr;
  contents->rescanning = false;
  return false;
}

}  // namespace

namespace {

bool listed_and_possible(directory_contents *contents, const char *name) {
  if (name) {
    if (*name == '\0') return contents->opened;
    if (dir_name_entry *entry = find_name_entry(contents, name))
      return !entry->impossible;
  }
  const bool always_check = name == nullptr;
  // A stream left open by an earlier call may predate names made since.
  const bool left_open = contents->stream != nullptr;
  if (!left_open &&
      (!may_have_changed(contents, always_check) || !start_rescan(contents)))
    return false;
  if (!left_open && directory_cache.open_streams >= directory_stream_limit) {
    // Too many streams would stay open: read this one to its end now.
    read_until(contents, nullptr);
    dir_name_entry *entry = name ? find_name_entry(contents, name) : nullptr;
    return entry && !entry->impossible;
  }
  if (read_until(contents, name)) return true;
  if (!left_open || contents->fs_kind & fs_fat ||
      (!always_check && contents->checked == file_system_changes()) ||
      !time_moved(contents) || !start_rescan(contents))
    return false;
  return read_until(contents, name);
}

}  // namespace

bool directory_has_name(directory_contents *contents, const char *name) {
  if (!contents || !contents->names.slots) return false;
  return listed_and_possible(contents, name) &&
         !(name && *name && deferred_missing(contents, name));
}
