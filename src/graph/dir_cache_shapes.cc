// Shapes of listed names: whether a directory holds any name of a form
// such as «#.y» or «#,v», answered for every name of that form at once.
#include <string>

#include "graph/dir_cache_internal.h"
#include "graph/name_shape.h"

namespace {

void collect_shapes(directory_contents *contents) {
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
  for_each_name_key(
      {}, name, [contents](uint64_t key) { contents->shapes->insert(key); });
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
