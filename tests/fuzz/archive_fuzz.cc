// libFuzzer target for the archive member reader: each input is the bytes
// of an archive, as a recipe or a damaged disk may leave one.  It is
// scanned, the date of every member found is asked for by name, members are
// listed by wildcard, and the first member found is touched.  Whatever the
// bytes, the reader must stay within them; and a touch must change nothing
// but the 12-byte date field of the member's header (a difference is a
// finding).
//
// Everything runs in a scratch directory.  Build and run: see read_fuzz.cc
// (the target is archive_fuzz, its seeds are in corpus/archive).
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "fuzz_support.h"

namespace {

const char archive_name[] = "fuzz.a";

// Members asked about by name are limited, so that an input of many tiny
// members does not cost time in the square of their number.
constexpr size_t members_asked = 16;

std::string contents() {
  std::ifstream in(archive_name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

std::vector<archive_member> scanned_members() {
  std::vector<archive_member> found;
  archive_scan(archive_name, [&](const archive_member &m) -> long {
    found.push_back(m);
    return 0;
  });
  return found;
}

// Touches the member named `name` and checks that only the date field of
// the first member answering to that name changed.
void touch_and_compare(const std::string &name,
                       const std::vector<archive_member> &members) {
  const archive_member *touched = nullptr;
  for (const archive_member &m : members)
    if (member_name_matches(name.c_str(), m.name.c_str(), m.truncated)) {
      touched = &m;
      break;
    }
  const std::string before = contents();
  const member_touch_result result =
      ar_member_touch(archive_name, name.c_str());
  const std::string after = contents();
  if (result != member_touched || !touched) {
    if (result == member_touched)
      fuzz_support::report_finding("touched a member the scan did not find");
    if (after != before) fuzz_support::report_finding("failed touch wrote");
    return;
  }
  const size_t date_start = static_cast<size_t>(touched->header_position) + 16;
  if (after.size() != before.size() || date_start + 12 > before.size())
    fuzz_support::report_finding("touch changed the size of the archive");
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i] && (i < date_start || i >= date_start + 12))
      fuzz_support::report_finding("touch wrote outside the date field at " +
                                   std::to_string(i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::start_engine();
  fuzz_support::enter_scratch_directory("archive");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_support::write_file(
      archive_name, std::string(reinterpret_cast<const char *>(data), size));
  fuzz_support::run_guarded([] {
    const std::vector<archive_member> members = scanned_members();
    int64_t seconds;
    for (size_t i = 0; i < members.size() && i < members_asked; ++i)
      archive_member_date(archive_name, members[i].name.c_str(), &seconds);
    archive_member_date(archive_name, "missing.o", &seconds);
    archive_member_glob(archive_name, "*");
    archive_member_glob(archive_name, "*.o");
    if (!members.empty()) touch_and_compare(members.front().name, members);
  });
  return 0;
}
