// Questions about members: whether a stored name is the wanted one, the
// stored date, and the members matching a wildcard.
#include <algorithm>
#include <cstring>
#include <set>

#include "archive/archive.h"
#include "graph/fnmatch.h"
#include "output/messages.h"

namespace {

// Archives already reported as damaged, so a run says it once per archive
// however often their members are asked about.
std::set<std::string> reported_damage;

void report_damage(const char *archive, const std::string &why) {
  if (!reported_damage.insert(archive).second) return;
  error(nullptr,
        "warning: '%s' is not a valid archive (%s); its members count as "
        "missing",
        archive, why.c_str());
}

}  // namespace

bool member_name_matches(const char *wanted, const char *found,
                         bool truncated) {
  if (const char *slash = strrchr(wanted, '/')) wanted = slash + 1;
  // A name cut to the header's width keeps 15 characters and its '/'.
  return truncated ? strncmp(wanted, found, 15) == 0
                   : strcmp(wanted, found) == 0;
}

bool archive_member_date(const char *archive, const char *member,
                         int64_t *seconds) {
  // The date is kept aside rather than returned through the scan's result,
  // which is a long: 32 bits on 64-bit Windows, too small for dates past 2038.
  std::string why;
  int64_t date = 0;
  long result = archive_scan(
      archive,
      [member, &date](const archive_member &m) -> long {
        if (!member_name_matches(member, m.name.c_str(), m.truncated)) return 0;
        date = m.date;
        return 1;
      },
      &why);
  if (result == archive_invalid) report_damage(archive, why);
  if (result <= 0 || date <= 0) return false;
  *seconds = date;
  return true;
}

std::vector<std::string> archive_member_glob(const char *archive,
                                             const char *pattern) {
  std::vector<std::string> names;
  if (!has_wildcard_syntax(pattern, true)) return names;
  archive_scan(archive, [&](const archive_member &m) -> long {
    // The symbol index («/», «/SYM64/») and the long-name table («//») are
    // the archive's own bookkeeping, not members anyone can name.
    if (m.name.empty() || m.name[0] == '/') return 0;
    if (fnmatch_matches(pattern, m.name.c_str(), fnm_pathname | fnm_period))
      names.push_back(std::string(archive) + "(" + m.name + ")");
    return 0;
  });
  std::sort(names.begin(), names.end());
  return names;
}
