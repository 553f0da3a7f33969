// Shapes of listed names: whether a directory holds any name of a form
// such as «#.y» or «#,v», answered for every name of that form at once.
#include <string>

#include "graph/dir_cache_internal.h"
#include "graph/name_shape.h"

namespace {

// The keys added last, with the set each went to: the names of a directory
// mostly share a few shapes, and a look here is much cheaper than an
// insertion that finds the key there already.  Emptied whenever a set is
// made (it may take the place of one freed).
struct recent_listed_keys {
  static constexpr size_t size = 64;
  const std::unordered_set<uint64_t> *sets[size] = {};
  uint64_t keys[size] = {};
};

recent_listed_keys recent_keys;

void add_listed_key(std::unordered_set<uint64_t> *shapes, uint64_t key) {
  size_t at = key % recent_listed_keys::size;
  if (recent_keys.sets[at] == shapes && recent_keys.keys[at] == key) return;
  shapes->insert(key);
  recent_keys.sets[at] = shapes;
  recent_keys.keys[at] = key;
}

void collect_shapes(directory_contents *contents) {
  recent_keys = recent_listed_keys{};
  contents->shapes = new std::unordered_set<uint64_t>();
  hash_table &names = contents->names;
  for (uint32_t i = 0; i < names.slot_count; ++i) {
    if (hash_slot_is_vacant(&names.slots[i])) continue;
    auto *entry = static_cast<const dir_name_entry *>(names.slots[i]);
    if (!entry->impossible) note_listed_shape(contents, entry->name);
  }
}

}  // namespace

void note_listed_shape(directory_contents *contents, const char *name) {
  for_each_name_key({}, name, [contents](uint64_t key) {
    add_listed_key(contents->shapes, key);
  });
}

bool directory_lacks_shape(directory_contents *contents,
                           std::string_view shape) {
  if (!contents || !contents->names.slots) return true;
  if (contents->fs_kind & fs_fat) return false;
  directory_listing_count(contents);
  if (!contents->shapes) collect_shapes(contents);
  return !contents->shapes->contains(name_key_hash({}, shape));
}

unsigned long directory_listing_count(directory_contents *contents) {
  if (!contents || !contents->names.slots) return 0;
  // No listed name contains a '/': asking for one is a miss, which reads
  // the rest of the listing and rescans it when it may have changed.
  directory_has_name(contents, "/");
  return contents->listed;
}
