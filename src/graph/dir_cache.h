// The directory cache: each directory the program asks about is listed
// once, its names kept in a table, and existence questions are answered
// from that table.  Names known not to exist ("impossible" names, recorded
// by implicit search) are remembered too.  Wildcard expansion lists
// directories through the same cache.
//
// Paths are split at the last directory separator of the host (and, where
// the host has drive letters, after «C:»); a path without one lives in ".".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "graph/file.h"
#include "support/hash_table.h"
#include "support/host/host.h"
#include "support/text_set.h"
#include "vars/name_sequence.h"

struct directory_stream;

// Names recorded as not existing a whole group at a time: every
// `before` + run + `after` with the run in `runs`.  Implicit search keeps
// the texts and the set, which live as long as the program.
struct deferred_missing_names {
  const std::string *before, *after;
  const text_set *runs;
};

// One name read from a directory, or recorded as impossible.
struct dir_name_entry {
  const char *name;     // permanent (never freed)
  uint16_t length;      // strlen(name), capped at 65535
  uint16_t impossible;  // 1: known not to exist
  uint32_t hash;        // of the name, kept for the table's growth
};

// Bits of directory_contents::fs_kind.
enum file_system_kind : uint8_t {
  fs_fat = 1,  // times not trusted: rescan on every miss
  fs_ntfs = 2,
  fs_other = 4,  // any other file system, or none determined
};

// One real directory, shared by every name that leads to it ("src",
// "./src").  Its key is the device, the full path and an identity number
// (the creation time on Windows, the inode number on POSIX).
struct directory_contents {
  uint64_t device;
  char *path_key;  // full path, '\' turned into '/'; null for a record
                   // made only to hold impossible names
  // What its status is asked by: path_key, or the part of it below the
  // working directory, which the system reaches with a shorter walk (a
  // recipe between two searches makes every search ask again).
  const char *status_key;
  uint64_t identity;
  file_timestamp mtime;  // the directory's time when last (re)scanned
  // file_system_changes() when that time was last compared with the disk:
  // a miss under the same count does not check again.
  unsigned long checked;
  uint8_t fs_kind;
  // Set when the listing was taken so soon after the directory's last
  // change that an entry made in the same clock tick may be missing; a
  // miss then rescans even though the time did not move.
  bool racy;
  bool opened;               // a stream was opened on it at least once
  bool vanished;             // its status query failed when last tried
  bool rescanning;           // the open stream is a rescan: add new names
                             // only, keep the impossible marks
  hash_table names;          // dir_name_entry; no slots: could not be opened
  directory_stream *stream;  // open while not yet read to its end
  // The keys (name_shape.h) of the names listed, impossible ones aside,
  // kept from the first question about them on; null until then.
  std::unordered_set<uint64_t> *shapes;
  // Groups of names recorded as not existing; null when none.
  std::vector<deferred_missing_names> *deferred_missing;
  // Names ever added to the listing as present: an unchanged count means
  // every question answered "no such name" still gets the same answer.
  unsigned long listed;
};

// One directory name as it was written.
struct directory {
  const char *name;              // interned
  directory_contents *contents;  // null: could not be examined
};

// Process-wide state of the cache.
struct directory_cache_state {
  hash_table directories{};   // directory, keyed by name
  hash_table contents{};      // directory_contents, keyed as described above
  unsigned open_streams = 0;  // directory streams currently open
  unsigned long listed = 0;   // names ever added as present (not impossible)
  bool ready = false;         // tables created
  // The directory of the path asked about last, by its text: the paths an
  // implicit search asks about mostly share it.
  std::string last_directory_text;
  directory *last_directory = nullptr;
};
extern directory_cache_state directory_cache;

// At most this many streams may be open at once; opening the one that
// reaches it reads that directory to its end at once.
constexpr unsigned directory_stream_limit = 10;

// Creates the two tables (199 slots each) and installs the cache's
// wildcard expansion as the name-sequence glob hook.  Safe to call twice;
// the other operations call it when it was not called yet.
void directory_cache_setup();

// Forgets every directory (closing open streams), as after a change of the
// working directory; the records themselves are not freed.
void directory_cache_reset();

// The record of a directory name, created (and the directory examined and
// opened) on first use.
directory *lookup_directory(const char *name);
// True when `name` is present in the directory and not impossible.  An
// empty name asks whether the directory exists and could be opened (a
// directory that only holds impossible names does not count).  A miss in a
// directory read to its end rescans it when it changed since (checked only
// when something happened that could change it).  A null name reads the
// directory to its end, always checking for changes, and gives false.
bool directory_has_name(directory_contents *contents, const char *name);
// directory_has_name on the directory named `directory_name`.
bool dir_file_exists(const char *directory_name, const char *name);
// Whether `path` exists according to the cache; an archive member
// «lib(member)» exists when its date can be read from the archive.
bool file_exists(const char *path);
// mark_name_missing of `name` in the directory `d` (as lookup_directory
// gave it), without looking the directory up again.
void mark_name_missing_in(directory *d, const char *name);
// mark_name_missing for every name of the group, present and future, in
// the directory `d`.
void mark_names_missing_in(directory *d, const deferred_missing_names &group);
// Records `path` as not existing: later questions about it say "missing"
// even if the file is created, and wildcards do not list it.
void mark_name_missing(const char *path);
// True when `path` was recorded as not existing; reads nothing.
bool name_known_missing(const char *path);
// True when a question about any name with the key `shape` (name_shape.h)
// would find nothing: no such name is listed (impossible ones aside)
// and a miss, which may first read the rest of the listing or rescan it as
// any miss does, would find none either.  Directories whose listings
// cannot be trusted for misses (FAT) always say false.
bool directory_lacks_shape(directory_contents *contents,
                           std::string_view shape);
// Brings the listing of `contents` up to date as a miss would (reading
// the rest of it, rescanning when it may have changed) and gives its
// count of names listed as present; 0 for a directory that cannot be read.
unsigned long directory_listing_count(directory_contents *contents);
// The interned name of the directory's record (entering it in the cache).
const char *directory_name(const char *name);

// The directory and last component of `path`, split as the cache does:
// «a/b» -> «a», «b»; «b» -> «.», «b»; «/b» -> «/», «b»; with drive
// letters «C:/b» -> «C:/», «b» and «C:b» -> «C:», «b».  `name` points into
// `path`.
void split_directory_and_name(const char *path,
                              const host_conventions &conventions,
                              std::string *directory, const char **name);

// Fills `functions` with the cache's directory functions: listings come
// from the cache (read to their end first), impossible names are left out.
struct glob_directory_functions;
void setup_glob_hooks(glob_directory_functions *functions);
// Wildcard expansion through the cache, unsorted: the name-sequence hook.
glob_status cached_glob(const char *pattern, std::vector<std::string> *matches);

// The -p section "# Directories".
void print_directories_section();
