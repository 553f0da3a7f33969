// The archive services as the reader and the update engine reach them.
#include <cerrno>

#include "archive/archive.h"
#include "graph/file.h"
#include "graph/fnmatch.h"
#include "output/messages.h"
#include "support/member_name.h"
#include "support/strcache.h"
#include "update/update.h"
#include "vars/name_sequence.h"

namespace {

// «lib((entry))» names a member by a symbol it defines; refused wherever
// such a name is used.
void refuse_symbol_member(const char *archive, const char *member) {
  // Checked before any archive is read, by member_date and touch_member alike.
  if (is_symbol_member(member))
    fatal(nullptr, "attempt to use unsupported feature: '%s(%s)'", archive,
          member);
}

// Installed as the update engine's hook for member dates. It is false for a missing archive or
// member, a zero stored date, or a damaged archive, as archive_member_date decides.
bool member_date(const char *archive, const char *member, int64_t *seconds) {
  refuse_symbol_member(archive, member);
  return archive_member_date(archive, member, seconds);
}

update_result touch_member(const char *name) {
  std::string archive, member;
  // A name that does not split into archive and member fails the touch without a message.
  if (!split_archive_member(name, &archive, &member)) return result_failed;
  refuse_symbol_member(archive.c_str(), member.c_str());
  // The archive's own time is learnt first, because touching changes it.
  const char *archive_name = strcache_intern(archive.c_str());
  file *a = file_lookup(archive_name);
  // The archive is entered when no entry exists yet, so its modification time can be recorded
  // before ar_member_touch rewrites the file.
  get_mtime(a ? a : file_enter(archive_name), false);
  // Each failure result prints its own message and falls through to result_failed; only
  // member_touched succeeds.
  switch (ar_member_touch(archive_name, member.c_str())) {
    case member_touched:
      return result_success;
    case member_touch_no_member:
      error(nullptr, "touch: Member '%s' does not exist in '%s'",
            member.c_str(), archive_name);
      break;
    case member_touch_no_archive:
      error(nullptr, "touch: Archive '%s' does not exist", archive_name);
      break;
    case member_touch_invalid:
      error(nullptr, "touch: '%s' is not a valid archive", archive_name);
      break;
    case member_touch_system_error:
      // errno is the one ar_member_touch left for its failure.
      error_with_errno("touch: ", archive_name);
      break;
  }
  return result_failed;
}

// Expands «archive(pattern)» for the name-sequence layer. Example: «lib.a(x.o)» has no wildcard,
// so it gives the one name when x.o is in lib.a with a nonzero date, and nothing otherwise.
void list_members(const char *archive, const char *pattern,
                  std::vector<std::string> *names) {
  *names = archive_member_glob(archive, pattern);
  int64_t seconds;
  // A wildcard pattern that matched nothing stays empty rather than being tried as a literal
  // member name.
  if (names->empty() && !has_wildcard_syntax(pattern, true) &&
      member_date(archive, pattern, &seconds))
    names->push_back(std::string(archive) + "(" + pattern + ")");
}

}  // namespace

// Wires the three functions above into the hook records, which are the only way they are reached.
void install_archive_support() {
  archive_hooks.archive_member_date = member_date;
  archive_hooks.touch_archive_member = touch_member;
  sequence_hooks.archive_members = list_members;
}
