// The «load» and «-load» directives: each named object is loaded, its setup
// function called, and (unless setup asks otherwise) it joins the list of
// makefiles, so that a rule can rebuild it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/file.h"
#include "load/load.h"
#include "output/debug_print.h"
#include "output/messages.h"
#include "read/read_makefile.h"
#include "read/reader_state.h"
#include "support/char_class.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/text.h"
#include "update/update.h"
#include "vars/expand.h"
#include "vars/name_sequence.h"
#include "vars/variable.h"

namespace {

using setup_function = int (*)(const makefile_location *);

// Whether `file_name` is a word of $(.LOADED).
bool already_loaded(const char *file_name) {
  std::string loaded = expand("$(.LOADED)");
  const char *cursor = loaded.c_str();
  size_t length;
  while (const char *word = next_word(&cursor, &length))
    if (length == strlen(file_name) && memcmp(word, file_name, length) == 0)
      return true;
  return false;
}

// The object as a makefile: a rule may rebuild it, and a missing one that
// was only asked for with «-load» is no error.
void list_as_makefile(const char *file_name, bool no_error) {
  file *f = file_lookup(file_name);
  if (!f) f = file_enter(file_name);
  f->loaded = 1;
  auto *record =
      static_cast<makefile_record *>(xcalloc(sizeof(makefile_record)));
  record->name = file_name;
  record->marks = no_error ? unsigned{read_dont_care} : 0u;
  record->dont_care = no_error;
  record->next = makefiles_read;
  makefiles_read = record;
}

}  // namespace

std::string setup_symbol_for(const char *file_name) {
  const char *base = file_name;
  for (const char *p = file_name; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  std::string symbol;
  for (const char *p = base;
       *p && (isalnum(static_cast<unsigned char>(*p)) || *p == '_'); ++p)
    symbol += *p;
  return symbol + "_yvo_setup";
}

int load_extension(const makefile_location *where, const char **name,
                   bool no_error) {
  std::string file_name = *name, symbol;
  size_t open = file_name.find('(');
  if (open != std::string::npos && file_name.back() == ')') {
    symbol = file_name.substr(open + 1, file_name.size() - open - 2);
    if (symbol.empty()) fatal(where, "Empty symbol name for load: %s", *name);
    file_name.erase(open);
  }
  *name = strcache_intern(file_name.c_str());
  if (already_loaded(*name)) return 1;
  if (symbol.empty()) symbol = setup_symbol_for(*name);
  debug_print(debug_verbose, 0, "Loading symbol %s from %s\n", symbol.c_str(),
              *name);
  auto setup = reinterpret_cast<setup_function>(
      open_extension(where, no_error, *name, symbol.c_str()));
  if (!setup) return 0;
  int result = setup(where);
  if (result > 0)
    assign_variable(where, ".LOADED", *name, origin_default, flavor_append,
                    false);
  return result;
}

void load_directive(const char *text, bool no_error,
                    const makefile_location *where) {
  char *expanded = expand_to_new(text, nullptr);
  char *cursor = expanded;
  auto *names = static_cast<name_item *>(parse_name_sequence(
      &cursor, sizeof(name_item), cc_end, nullptr, seq_no_archive));
  free(expanded);
  for (name_item *n = names; n; n = n->next) {
    const char *name = n->name;
    int result = load_extension(where, &name, no_error);
    if (result == 0 && !no_error) fatal(where, "%s: failed to load", name);
    if (result != -1) list_as_makefile(name, no_error);
  }
  free_chain(names);
}
