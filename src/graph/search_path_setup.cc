// Connecting the search paths to the reader and the update engine.
#include "graph/vpath.h"
#include "read/reader_hooks.h"
#include "update/update.h"
#include "vars/hooks.h"

namespace {

const char *find_on_search_paths(const char *name, file_timestamp *time_out) {
  return search_vpath(name, time_out, nullptr, nullptr);
}

void normalize_list(char *text, char delimiter) {
  normalize_path_list(text, delimiter);
}

}  // namespace

void install_search_paths() {
  read_hooks.vpath_directive = vpath_directive;
  engine_hooks.search_path_find = find_on_search_paths;
  engine_hooks.in_gpath = search_gpath;
  engine_hooks.search_library = search_library;
  vars_hooks.normalize_path_list = normalize_list;
}
