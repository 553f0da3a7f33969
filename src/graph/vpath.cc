// The search-path lists: entries made by vpath directives while reading,
// and the VPATH and GPATH entries built once reading is over.
#include "graph/vpath.h"

#include <cstdlib>
#include <cstring>

#include "graph/dir_cache.h"
#include "read/reader_hooks.h"
#include "support/memory.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"

search_path_state search_paths;

namespace {

void free_entry(vpath_entry *entry) {
  free(entry->search_dirs);
  free(entry);
}

// Removes every entry (no pattern) or the entries of one pattern.
void remove_entries(const char *pattern) {
  vpath_entry **link = &search_paths.entries;
  while (vpath_entry *entry = *link) {
    if (!pattern || strcmp(entry->pattern, pattern) == 0) {
      *link = entry->next;
      free_entry(entry);
    } else {
      link = &entry->next;
    }
  }
}

// The value of a variable expanded and stripped, without warnings about
// undefined variables.
std::string quiet_expansion(const char *text) {
  int saved = settings.warn_undefined_variables;
  settings.warn_undefined_variables = 0;
  std::string value = expand(text);
  settings.warn_undefined_variables = saved;
  return value;
}

}  // namespace

vpath_entry *make_vpath_entry(const char *pattern, const char *directories,
                              const host_conventions &conventions) {
  std::vector<std::string> elements =
      split_search_dirs(directories, conventions);
  if (elements.empty()) return nullptr;
  auto *entry = static_cast<vpath_entry *>(xcalloc(sizeof(vpath_entry)));
  entry->search_dirs = static_cast<const char **>(
      xcalloc((elements.size() + 1) * sizeof(const char *)));
  for (size_t i = 0; i < elements.size(); ++i) {
    entry->search_dirs[i] = directory_name(elements[i].c_str());
    unsigned length = static_cast<unsigned>(elements[i].size());
    if (length > entry->longest_dir) entry->longest_dir = length;
  }
  entry->pattern = strcache_intern(pattern);
  entry->pattern_length = static_cast<unsigned>(strlen(pattern));
  const char *percent = strchr(pattern, '%');
  entry->percent = percent ? entry->pattern + (percent - pattern) : nullptr;
  return entry;
}

void vpath_directive(char *pattern, const char *directories) {
  // The pattern's '%' is found once; a quoted «\%» becomes a plain '%'
  // that matches only itself.
  const char *percent = pattern ? find_unquoted_percent(pattern) : nullptr;
  if (!directories) {
    remove_entries(pattern ? strcache_intern(pattern) : nullptr);
    free(pattern);
    return;
  }
  vpath_entry *entry =
      make_vpath_entry(pattern ? pattern : "%", directories, host());
  if (entry) {
    entry->percent = percent ? entry->pattern + (percent - pattern) : nullptr;
    entry->next = search_paths.entries;
    search_paths.entries = entry;
  }
  free(pattern);
}

void build_vpath_lists() {
  vpath_entry *reversed = nullptr;
  while (vpath_entry *entry = search_paths.entries) {
    search_paths.entries = entry->next;
    entry->next = reversed;
    reversed = entry;
  }
  search_paths.entries = reversed;
  std::string value = quiet_expansion("$(strip $(VPATH))");
  if (!value.empty())
    search_paths.general = make_vpath_entry("%", value.c_str(), host());
  value = quiet_expansion("$(strip $(GPATH))");
  if (!value.empty())
    search_paths.gpath = make_vpath_entry("%", value.c_str(), host());
}
