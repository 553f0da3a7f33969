// The "# Directories" section of the data-base dump.
#include <cstdio>

#include "graph/dir_cache_internal.h"

namespace {

// Tally of one directory's names table: `impossible` counts entries recorded as not existing,
// `files` every other entry.
struct name_counts {
  unsigned files = 0;
  unsigned impossible = 0;
};

// Walks every slot of the names table, so the caller must first check that `names.slots` exists.
name_counts count_names(const directory_contents *contents) {
  name_counts counts;
  const hash_table &names = contents->names;
  for (uint32_t i = 0; i < names.slot_count; ++i) {
    void *const *slot = &names.slots[i];
    if (hash_slot_is_vacant(slot)) continue;
    if (static_cast<const dir_name_entry *>(*slot)->impossible)
      ++counts.impossible;
    else
      ++counts.files;
  }
  return counts;
}

// Writes `none` in place of zero, giving lines such as "No files, no impossibilities".
void print_count(unsigned count, const char *none) {
  if (count)
    printf("%u", count);
  else
    fputs(none, stdout);
}

// The key and time of a directory's line; a record made only to hold
// impossible names has no key.
void print_key(const directory *d) {
  const directory_contents *c = d->contents;
  printf("# %s (key %s, mtime %d): ", d->name,
         c->path_key ? c->path_key : "(null)",
         static_cast<int>(timestamp_seconds(c->mtime)));
}

}  // namespace

void print_directories_section() {
  puts("\n# Directories\n");
  name_counts total;
  hash_table &table = directory_cache.directories;
  // The `table.slots` check makes an empty dump when the directory table was never created.
  for (uint32_t i = 0; table.slots && i < table.slot_count; ++i) {
    void *const *slot = &table.slots[i];
    if (hash_slot_is_vacant(slot)) continue;
    auto *d = static_cast<const directory *>(*slot);
    if (!d->contents) {
      printf("# %s: could not be stat'd.\n", d->name);
      continue;
    }
    print_key(d);
    // Contents without a names table belong to a directory whose stream could not be opened.
    if (!d->contents->names.slots) {
      puts("could not be opened.");
      continue;
    }
    name_counts counts = count_names(d->contents);
    print_count(counts.files, "No");
    fputs(" files, ", stdout);
    print_count(counts.impossible, "no");
    fputs(" impossibilities", stdout);
    // An open stream means the listing was not read to its end, so the counts may grow.
    puts(d->contents->stream ? " so far." : ".");
    total.files += counts.files;
    total.impossible += counts.impossible;
  }
  fputs("\n# ", stdout);
  print_count(total.files, "No");
  fputs(" files, ", stdout);
  print_count(total.impossible, "no");
  // The total counts every stored directory, including those that could not be stat'd or opened.
  printf(" impossibilities in %lu directories.\n",
         static_cast<unsigned long>(table.slots ? table.item_count : 0));
}
