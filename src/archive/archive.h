// Members of «ar» archives as targets: reading the common archive format,
// the dates stored in member headers, touching a member's date, and the
// members matching a wildcard.  Nothing is cached: every question reads the
// archive again, so changes made by recipes are always seen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// One member as the scan presents it.
struct archive_member {
  std::string name;  // as stored, long names resolved
  bool truncated;    // taken from the 16-byte header field (may be cut)
  long header_position;
  long data_position;  // header_position + 60
  long size;           // bytes of member data
  int64_t date;        // seconds
  long owner, group, mode;
};

// Results of archive_scan besides the visitor's own.
constexpr long archive_cannot_open = -1;
constexpr long archive_invalid = -2;  // not an archive, damaged, or unreadable

// Calls `visit` for each member in order until it returns non-zero, which is
// then the result; 0 after the last member.  A damaged archive gives
// archive_invalid, with a description of the damage in *why when given.
long archive_scan(const char *archive,
                  const std::function<long(const archive_member &)> &visit,
                  std::string *why = nullptr);

// Whether the member wanted as `wanted` is the one stored as `found`: the
// directory part of `wanted` is dropped, and a name that may have been cut
// to the header's width is compared in its first 15 characters only.
bool member_name_matches(const char *wanted, const char *found, bool truncated);

// The date of `member` in `archive`: false when the archive or member is
// missing, the stored date is 0, or the archive is damaged (reported once
// per archive).
bool archive_member_date(const char *archive, const char *member,
                         int64_t *seconds);

// Results of ar_member_touch.
enum member_touch_result {
  member_touched = 0,
  member_touch_no_member = 1,
  member_touch_no_archive = -1,
  member_touch_invalid = -2,
  member_touch_system_error = -3,  // errno set
};
// Sets the member's date to the archive's modification time.  Only the
// 12-byte date field of its header is written; nothing else in the file.
member_touch_result ar_member_touch(const char *archive, const char *member);

// Names «archive(member)» of the members matching `pattern`, in sorted
// order; empty when the pattern has no wildcard or nothing matches.
std::vector<std::string> archive_member_glob(const char *archive,
                                             const char *pattern);

// Installs the archive services for the reader and the update engine.
void install_archive_support();
