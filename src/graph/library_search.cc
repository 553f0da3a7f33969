// "-lNAME" prerequisites: the library file is looked for under each name
// .LIBPATTERNS gives, in the working directory, along the search paths and
// in the standard library directories.
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/vpath.h"
#include "output/messages.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/text.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"

namespace {

const char *const standard_directories[] = {"/lib", "/usr/lib", "."};
constexpr unsigned standard_tier = 1;  // ranks after every search path

// Where a result was found: lower ranks first.
struct library_rank {
  unsigned tier;   // 0 search paths, 1 standard directories
  unsigned entry;  // search-path entry, or standard directory
  unsigned directory;
  bool before(const library_rank &other) const {
    if (tier != other.tier) return tier < other.tier;
    if (entry != other.entry) return entry < other.entry;
    return directory < other.directory;
  }
};

struct library_best {
  const char *name = nullptr;
  library_rank rank{};
  file_timestamp time = timestamp_unknown;

  void offer(const char *found, library_rank where, file_timestamp t) {
    if (name && !where.before(rank)) return;
    name = found;
    rank = where;
    time = t;
  }
};

// The candidate for one pattern word, or empty when the word has no '%'
// (reported).
std::string candidate_for(const char *word, size_t length,
                          const char *library) {
  char *copy = xstrndup(word, length);
  char *percent = find_unquoted_percent(copy);
  std::string candidate;
  if (!percent) {
    error(nullptr, ".LIBPATTERNS element '%s' is not a pattern", copy);
  } else {
    candidate.assign(copy, static_cast<size_t>(percent - copy));
    candidate += library;
    candidate += percent + 1;
  }
  free(copy);
  return candidate;
}

// Tries one candidate; true when it exists as written (the search ends).
bool try_candidate(const std::string &candidate, library_best *best,
                   file_timestamp *time_out) {
  file_timestamp t = stat_mtime(candidate.c_str());
  if (t != timestamp_missing) {
    if (time_out) *time_out = t;
    best->name = strcache_intern(candidate.c_str());
    return true;
  }
  unsigned entry = 0, directory = 0;
  file_timestamp found_time = timestamp_unknown;
  if (const char *found =
          search_vpath(candidate.c_str(), &found_time, &entry, &directory))
    best->offer(found, {0, entry, directory}, found_time);
  unsigned index = 0;
  for (const char *standard : standard_directories) {
    std::string path = std::string(standard) + "/" + candidate;
    t = stat_mtime(path.c_str());
    if (t != timestamp_missing)
      best->offer(strcache_intern(path.c_str()), {standard_tier, index, 0}, t);
    ++index;
  }
  return false;
}

}  // namespace

const char *search_library(const char *name, file_timestamp *time_out) {
  const char *library = name + 2;
  char *patterns = expand_to_new("$(.LIBPATTERNS)", nullptr);
  library_best best;
  const char *cursor = patterns;
  size_t length;
  bool done = false;
  while (!done) {
    const char *word = next_word(&cursor, &length);
    if (!word) break;
    std::string candidate = candidate_for(word, length, library);
    if (!candidate.empty()) done = try_candidate(candidate, &best, time_out);
  }
  free(patterns);
  if (!done && best.name && time_out) *time_out = best.time;
  return best.name;
}
