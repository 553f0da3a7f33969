// Connecting the search paths to the reader and the variables subsystem.
#include "graph/vpath.h"
#include "read/reader_hooks.h"
#include "vars/hooks.h"

namespace {

void normalize_list(char *text, char delimiter) {
  normalize_path_list(text, delimiter);
}

}  // namespace

void install_search_paths() {
  read_hooks.vpath_directive = vpath_directive;
  vars_hooks.normalize_path_list = normalize_list;
}
