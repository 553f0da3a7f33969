// The "# VPATH Search Paths" section of the data-base dump.
#include <cstdio>

#include "graph/vpath.h"

namespace {

// Prints the entry's directories joined by `separator`, and the last one ends with a newline
// instead. The loop needs at least one directory to print that newline, which holds for entries
// from make_vpath_entry, since it returns null for an empty list.
void print_directories(const vpath_entry *entry, char separator) {
  for (unsigned i = 0; entry->search_dirs[i]; ++i)
    printf("%s%c", entry->search_dirs[i],
           entry->search_dirs[i + 1] ? separator : '\n');
}

}  // namespace

// Prints each directive entry as «vpath PATTERN DIRS» and their count, then the VPATH entry. The
// GPATH entry is not printed.
void print_vpath_section() {
  const char separator = host().path_list_separator;
  puts("\n# VPATH Search Paths\n");
  unsigned count = 0;
  for (const vpath_entry *entry = search_paths.entries; entry;
       entry = entry->next, ++count) {
    printf("vpath %s ", entry->pattern);
    print_directories(entry, separator);
  }
  if (count == 0)
    puts("# No 'vpath' search paths.");
  else
    printf("\n# %u 'vpath' search paths.\n", count);
  if (!search_paths.general) {
    puts("\n# No general ('VPATH' variable) search path.");
  } else {
    fputs("\n# General ('VPATH' variable) search path:\n# ", stdout);
    print_directories(search_paths.general, separator);
  }
}
