// Modification times of file records: on disk, through the search paths and
// library search, inside archives; and the warning about times in the
// future.
#include <cstdio>
#include <cstring>
#include <string>

#include "output/messages.h"
#include "support/host/file_time.h"
#include "support/strcache.h"
#include "update/update_internal.h"

namespace {

// A file system that rounds times to two seconds must not cause a warning:
// times this close to the clock count as the present.
constexpr file_timestamp future_slack = 3 * timestamp_ticks_per_second;

// Archive members have times of their own once archive support is linked.
bool split_member_name(const char *name, std::string *archive,
                       std::string *member) {
  return archive_hooks.archive_member_date &&
         split_archive_member(name, archive, member);
}

// The time of an archive member.  *archive_missing is set when the archive
// itself does not exist (nothing is stored then).
file_timestamp member_mtime(file *&f, bool search, const std::string &archive,
                            const std::string &member, bool *archive_missing) {
  const char *archive_name = strcache_intern(archive.c_str());
  file *a = file_lookup(archive_name);
  if (!a) a = file_enter(archive_name);
  file_timestamp t = get_mtime(a, search);
  a = follow_merged(a);
  if (search && strcmp(a->hname(), archive_name) != 0) {
    std::string found = std::string(a->hname()) + "(" + member + ")";
    const char *key = strcache_intern(found.c_str());
    // The member follows its archive: renamed when the archive adopted its
    // search-path name, else only re-keyed.
    if (a->name == a->hname())
      file_rename(f, key);
    else
      file_rehash(f, key);
    f = follow_merged(f);
  }
  f->low_resolution_time = 1;
  *archive_missing = t == timestamp_missing;
  if (*archive_missing) return timestamp_missing;
  std::string in_archive, name_in_archive;
  split_member_name(f->hname(), &in_archive, &name_in_archive);
  int64_t seconds = 0;
  if (!archive_hooks.archive_member_date(in_archive.c_str(),
                                         name_in_archive.c_str(), &seconds))
    return timestamp_missing;
  return timestamp_from_seconds(f->hname(), seconds, 0);
}

// The name was not found as given: the search paths, then, for "-lNAME",
// library search.  Returns the time of the found file (timestamp_missing
// when nothing was found); f may be renamed or merged.  *settled is set
// when the record took the found name for good (a GPATH directory) and its
// time is final.
file_timestamp searched_mtime(file *&f, bool *settled) {
  file_timestamp found_time = timestamp_unknown;
  const char *found = nullptr;
  if (engine_hooks.search_path_find)
    found = engine_hooks.search_path_find(f->name, &found_time);
  if (!found && strncmp(f->name, "-l", 2) == 0 && engine_hooks.search_library)
    found = engine_hooks.search_library(f->name, &found_time);
  if (!found) return timestamp_missing;
  if (found_time != timestamp_unknown) f->mtime = found_time;
  size_t found_length = strlen(found), name_length = strlen(f->name);
  if (found_length > name_length && engine_hooks.in_gpath &&
      engine_hooks.in_gpath(found, found_length - name_length - 1)) {
    file_rename(f, found);
    f = follow_merged(f);
    *settled = true;
    return f->mtime != timestamp_unknown ? f->mtime : get_mtime(f, true);
  }
  file_rehash(f, found);
  f = follow_merged(f);
  // -o and -W files keep the time they were given.
  if (found_time == timestamp_very_old || found_time == timestamp_newest)
    return found_time;
  return stat_mtime(found);
}

// The distance to the future in seconds, as the warning writes it.
std::string future_distance(file_timestamp t, file_timestamp now) {
  double seconds = static_cast<double>(t - now) /
                   static_cast<double>(timestamp_ticks_per_second);
  char text[64];
  if (seconds < 99 || seconds > 4294967295.0)
    snprintf(text, sizeof text, "%.2g", seconds);
  else
    snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(seconds));
  return text;
}

// An existing file stops being intermediate; every record of the chain
// takes the time.
void store_time(file *f, file_timestamp t) {
  for (file *r = chain_head(f); r; r = r->links().chain_next) {
    if (t != timestamp_missing && r->command_state == state_not_started &&
        !r->implicit_searched && r->intermediate)
      r->intermediate = 0;
    r->mtime = t;
  }
}

}  // namespace

void check_future_time(const char *name, file_timestamp t) {
  if (update_engine.clock_skew_detected || t == timestamp_missing ||
      t == timestamp_newest)
    return;
  file_timestamp adjusted =
      t >= timestamp_first_existing + future_slack ? t - future_slack : t;
  if (adjusted <= update_engine.future_limit) return;
  update_engine.future_limit = timestamp_now(nullptr);
  if (adjusted <= update_engine.future_limit) return;
  std::string distance = future_distance(t, update_engine.future_limit);
  error(nullptr, "Warning: File '%s' has modification time %s s in the future",
        name, distance.c_str());
  update_engine.clock_skew_detected = true;
}

file_timestamp get_mtime(file *f, bool search) {
  std::string archive, member;
  file_timestamp t;
  if (split_member_name(f->name, &archive, &member)) {
    bool archive_missing = false;
    t = member_mtime(f, search, archive, member, &archive_missing);
    if (archive_missing) return t;
  } else {
    t = stat_mtime(f->name);
    if (t == timestamp_missing && search && !f->ignore_vpath) {
      bool settled = false;
      t = searched_mtime(f, &settled);
      if (settled) return t;
    }
  }
  note_mtime(f, t);
  return t;
}

void note_mtime(file *f, file_timestamp t) {
  if (!f->updated) check_future_time(f->name, t);
  store_time(f, t);
}

void warn_if_clock_skew() {
  if (update_engine.clock_skew_detected)
    error(nullptr,
          "warning:  Clock skew detected.  Your build may be incomplete.");
}
