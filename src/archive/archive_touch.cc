// Touching a member under -t: its stored date becomes the archive's own
// modification time.  The member's contents and every other header field
// stay as they are; only the 12-byte date field is ever written.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "archive/archive.h"

namespace {

constexpr long date_offset = 16;
constexpr size_t date_width = 12;

// Writes the date field at `header`, then checks the write reached the
// file.  False on failure, errno set.
bool write_date(FILE *f, long header, const char *date) {
  return fseek(f, header + date_offset, SEEK_SET) == 0 &&
         fwrite(date, 1, date_width, f) == date_width && fflush(f) == 0;
}

// The touch itself on the open archive: writing the date field back
// unchanged gives the archive a new modification time, which then becomes
// the member's date.
bool set_member_date(FILE *f, long header) {
  char date[date_width + 1];
  if (fseek(f, header + date_offset, SEEK_SET) != 0 ||
      fread(date, 1, date_width, f) != date_width ||
      !write_date(f, header, date))
    return false;
  struct stat status;
  int result;
  do result = fstat(fileno(f), &status);
  while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  snprintf(date, sizeof date, "%-12lld",
           static_cast<long long>(status.st_mtime));
  return write_date(f, header, date);
}

}  // namespace

member_touch_result ar_member_touch(const char *archive, const char *member) {
  long header =
      archive_scan(archive, [member](const archive_member &m) -> long {
        return member_name_matches(member, m.name.c_str(), m.truncated)
                   ? m.header_position
                   : 0;
      });
  if (header == archive_cannot_open) return member_touch_no_archive;
  if (header < 0) return member_touch_invalid;
  if (header == 0) return member_touch_no_member;
  FILE *f = fopen(archive, "r+b");
  if (!f) return member_touch_system_error;
  bool done = set_member_date(f, header);
  int saved = errno;
  if (fclose(f) != 0 && done) return member_touch_system_error;
  errno = saved;
  return done ? member_touched : member_touch_system_error;
}
