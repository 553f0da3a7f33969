// The directory cache's tables: directory names as written, and the real
// directories behind them, shared by every name that leads to the same one.
#include <cstring>
#include <string>
#include <vector>

#include "graph/dir_cache_internal.h"
#include "graph/dir_stream.h"
#include "read/reader_hooks.h"
#include "support/file_system_changes.h"
#include "support/memory.h"
#include "support/permanent_storage.h"
#include "support/strcache.h"

directory_cache_state directory_cache;

namespace {

constexpr unsigned long directory_table_size = 199;

uint32_t directory_hash_primary(const void *item) {
  return string_hash_primary(static_cast<const directory *>(item)->name);
}
int directory_compare(const void *a, const void *b) {
  return strcmp(static_cast<const directory *>(a)->name,
                static_cast<const directory *>(b)->name);
}

uint32_t fold(uint64_t value) {
  return static_cast<uint32_t>(value ^ (value >> 32));
}
uint32_t contents_hash_primary(const void *item) {
  auto *c = static_cast<const directory_contents *>(item);
  return (fold(c->device) << 4) ^ fold(c->identity) ^
         string_hash_primary(c->path_key);
}
uint32_t contents_hash_step(const void *item) {
  auto *c = static_cast<const directory_contents *>(item);
  return ~fold(c->identity) ^ (fold(c->device) << 4) ^
         string_hash_step(c->path_key);
}
int contents_compare(const void *a, const void *b) {
  auto *x = static_cast<const directory_contents *>(a);
  auto *y = static_cast<const directory_contents *>(b);
  if (int c = strcmp(x->path_key, y->path_key)) return c;
  if (x->identity != y->identity) return x->identity < y->identity ? -1 : 1;
  if (x->device != y->device) return x->device < y->device ? -1 : 1;
  return 0;
}

// Every entry and every key carries its hash: a directory of thousands of
// names doubles its table many times while it is read, and each rebuild
// would otherwise hash every name again.
uint32_t name_hash_primary(const void *item) {
  return static_cast<const dir_name_entry *>(item)->hash;
}
int name_compare(const void *a, const void *b) {
  auto *x = static_cast<const dir_name_entry *>(a);
  auto *y = static_cast<const dir_name_entry *>(b);
  if (x->length != y->length) return x->length < y->length ? -1 : 1;
  return strcmp(x->name, y->name);
}

// The name for the file-status query: trailing separators removed, but "/"
// and «C:/» kept whole.
std::string status_name(const char *name, const host_conventions &host_rules) {
  std::string copy = name;
  size_t keep =
      host_rules.drive_letters && copy.size() > 1 && copy[1] == ':' ? 3 : 1;
  while (copy.size() > keep &&
         (copy.back() == '/' ||
          (host_rules.backslash_separates && copy.back() == '\\')))
    copy.pop_back();
  return copy;
}

// The full path with "." and empty components dropped and ".." applied,
// so that "src", "./src" and "src/." share one key.  A lexical ".." can
// only merge two records when their devices and identities agree too.
std::string lexical_full_path(const std::string &path) {
  size_t root = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  const bool absolute = path.size() > root && path[root] == '/';
  std::vector<std::string> parts;
  size_t start = root;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result = path.substr(0, root);
  if (absolute) result += '/';
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result += '/';
    result += parts[i];
  }
  return result.empty() ? "." : result;
}

// Opens the stream of fresh contents; a directory that cannot be opened
// keeps a names table without slots.
void open_new_contents(directory_contents *contents, const char *name) {
  contents->stream = open_directory_stream(name);
  if (!contents->stream) return;
  contents->opened = true;
  init_names_table(contents);
  note_listing_time(contents);
  if (++directory_cache.open_streams >= directory_stream_limit)
    directory_has_name(contents, nullptr);
}

}  // namespace

void directory_cache_setup() {
  if (directory_cache.ready) return;
  directory_cache.ready = true;
  hash_table_init(&directory_cache.directories, directory_table_size,
                  directory_hash_primary, nullptr, directory_compare);
  hash_table_init(&directory_cache.contents, directory_table_size,
                  contents_hash_primary, contents_hash_step, contents_compare);
  sequence_hooks.glob = cached_glob;
  read_hooks.file_exists = file_exists;
}

void directory_cache_reset() {
  hash_table &contents = directory_cache.contents;
  for (uint32_t i = 0; directory_cache.ready && i < contents.slot_count; ++i) {
    if (hash_slot_is_vacant(&contents.slots[i])) continue;
    auto *c = static_cast<directory_contents *>(contents.slots[i]);
    if (c->stream) close_directory_stream(c->stream);
    c->stream = nullptr;
  }
  if (directory_cache.ready) {
    hash_table_release(&directory_cache.directories, false);
    hash_table_release(&directory_cache.contents, false);
  }
  directory_cache.ready = false;
  directory_cache.open_streams = 0;
  directory_cache.last_directory = nullptr;
  directory_cache_setup();
}

void init_names_table(directory_contents *contents) {
  hash_table_init(&contents->names, names_table_size, name_hash_primary,
                  nullptr, name_compare);
}

namespace {

dir_name_entry name_key(const char *name, size_t length) {
  return {name, static_cast<uint16_t>(length > 65535 ? 65535 : length), 0,
          string_hash_primary_n(name, length)};
}

}  // namespace

dir_name_entry *find_name_entry(directory_contents *contents,
                                const char *name) {
  dir_name_entry key = name_key(name, strlen(name));
  return static_cast<dir_name_entry *>(hash_table_find(&contents->names, &key));
}

dir_name_entry *add_name_entry(directory_contents *contents, const char *name,
                               bool impossible) {
  size_t length = strlen(name);
  dir_name_entry key = name_key(name, length);
  void **slot = hash_table_probe(&contents->names, &key);
  if (!impossible) {
    ++directory_cache.listed;
    ++contents->listed;
    if (contents->shapes) note_listed_shape(contents, name);
  }
  // Entries are permanent: a name seen again (a rescan, or a name marked
  // impossible that turns up) keeps its record and takes the new mark.
  if (!hash_slot_is_vacant(slot)) {
    auto *entry = static_cast<dir_name_entry *>(*slot);
    entry->impossible = impossible ? 1 : 0;
    return entry;
  }
  auto *entry = permanent_record<dir_name_entry>();
  *entry = key;
  // Listed names are asked about through their directory only, so they
  // need no place in the string cache's table.
  entry->name = permanent_text(name, length);
  entry->impossible = impossible ? 1 : 0;
  hash_table_put_at(&contents->names, entry, slot);
  return entry;
}

void note_listing_time(directory_contents *contents) {
  file_timestamp margin = directory_racy_margin(contents->mtime);
  contents->racy = margin != 0 && contents->mtime >= timestamp_first_existing &&
                   directory_clock_now() < contents->mtime + margin;
}

namespace {

// path_key's part below the working directory, which `joined` (the name as
// written, behind the working directory) starts with; path_key itself when
// it lies elsewhere or separators may be backslashes.
const char *below_working_directory(const directory_contents *contents,
                                    const std::string &joined,
                                    const char *name) {
  const size_t length = strlen(name);
  if (host().backslash_separates || joined.size() <= length ||
      joined.compare(joined.size() - length, length, name) != 0)
    return contents->path_key;
  const std::string here =
      lexical_full_path(joined.substr(0, joined.size() - length));
  const char *key = contents->path_key;
  if (here.size() < 2 || strncmp(key, here.c_str(), here.size()) != 0)
    return key;
  if (key[here.size()] == '\0') return ".";
  return key[here.size()] == '/' ? key + here.size() + 1 : key;
}

}  // namespace

void examine_directory(directory *d) {
  const host_conventions &host_rules = host();
  directory_status status;
  if (!query_directory_status(status_name(d->name, host_rules).c_str(),
                              &status))
    return;
  const std::string joined = host_full_path(d->name);
  std::string full = lexical_full_path(joined);
  directory_contents key{};
  key.device = status.device;
  key.identity = status.identity;
  key.path_key = full.data();
  void **slot = hash_table_probe(&directory_cache.contents, &key);
  if (!hash_slot_is_vacant(slot)) {
    d->contents = static_cast<directory_contents *>(*slot);
    return;
  }
  auto *contents =
      static_cast<directory_contents *>(xcalloc(sizeof(directory_contents)));
  contents->device = status.device;
  contents->identity = status.identity;
  contents->path_key = xstrdup(full.c_str());
  contents->status_key =
      d->name[0] == '/' ? contents->path_key
                        : below_working_directory(contents, joined, d->name);
  contents->mtime = status.mtime;
  contents->checked = file_system_changes();
  contents->fs_kind = file_system_kind_of(contents->path_key);
  hash_table_put_at(&directory_cache.contents, contents, slot);
  d->contents = contents;
  open_new_contents(contents, d->name);
}

directory *lookup_directory(const char *name) {
  directory_cache_setup();
  directory key{name, nullptr};
  void **slot = hash_table_probe(&directory_cache.directories, &key);
  if (!hash_slot_is_vacant(slot)) return static_cast<directory *>(*slot);
  auto *d = static_cast<directory *>(xmalloc(sizeof(directory)));
  d->name = strcache_intern(name);
  d->contents = nullptr;
  hash_table_put_at(&directory_cache.directories, d, slot);
  examine_directory(d);
  return d;
}

const char *directory_name(const char *name) {
  return lookup_directory(name)->name;
}

bool dir_file_exists(const char *directory_name, const char *name) {
  return directory_has_name(lookup_directory(directory_name)->contents, name);
}
