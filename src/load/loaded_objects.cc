// Opening and closing the libraries of loaded objects, and the list of
// those loaded.
#include <cstring>
#include <string>

#include "exec/recipe.h"
#include "load/load.h"
#include "output/debug_print.h"
#include "output/messages.h"
#include "read/reader_hooks.h"
#include "support/host/dynamic_library.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/settings.h"
#include "update/update.h"

load_state loader;

void load_state::reset() {
  objects = nullptr;
  own_module = nullptr;
}

namespace {

bool has_directory(const char *name) {
  return strchr(name, '/') || strchr(name, '\\');
}

// An object in the current directory is preferred to one the system's
// search would find.  One that is there but cannot be loaded is reported as
// it is, rather than as not found by the search.
void *open_library(const char *file_name, std::string *error) {
  if (!has_directory(file_name)) {
    std::string local = std::string("./") + file_name;
    if (void *library = host_open_library(local.c_str(), error)) return library;
    if (host_file_exists(local.c_str())) return nullptr;
  }
  return host_open_library(file_name, error);
}

}  // namespace

void *open_extension(const makefile_location *where, bool no_error,
                     const char *file_name, const char *symbol) {
  std::string error_text;
  if (!loader.own_module) {
    loader.own_module = host_open_own_module(&error_text);
    if (!loader.own_module)
      fatal(where, "Failed to open global symbol table: %s",
            error_text.c_str());
  }
  // A setup function the program already has needs nothing loaded.
  if (void *own = host_find_symbol(loader.own_module, symbol, &error_text))
    return own;
  void *library = open_library(file_name, &error_text);
  if (!library) {
    if (!no_error)
      error(where, "%s", error_text.c_str());
    else
      debug_print(debug_basic, 0, "%s\n", error_text.c_str());
    return nullptr;
  }
  void *setup = host_find_symbol(library, symbol, &error_text);
  if (!setup)
    fatal(where, "Failed to load symbol %s from %s: %s", symbol, file_name,
          error_text.c_str());
  auto *object = static_cast<loaded_object *>(xcalloc(sizeof(loaded_object)));
  *object = {loader.objects, xstrdup(file_name), library};
  loader.objects = object;
  return setup;
}

void unload_extension(const char *name) {
  for (loaded_object *o = loader.objects; o; o = o->next) {
    if (strcmp(o->name, name) != 0) continue;
    std::string error_text;
    if (o->handle && !host_close_library(o->handle, &error_text))
      error(nullptr, "dlclose: %s: %s", name, error_text.c_str());
    o->handle = nullptr;
    return;
  }
}

void install_load_support() {
  read_hooks.load_directive = load_directive;
  recipe_hooks.unload_object = unload_extension;
}
