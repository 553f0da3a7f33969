/*
 * Opens shared objects and finds their symbols with dlopen and dlsym; each failure leaves
 * dlerror's text in `error`.
 */
#include <dlfcn.h>

#include "support/host/dynamic_library.h"

namespace {

// With no pending error dlerror gives null; the fixed text then fills `error`.
void take_error(std::string *error) {
  const char *text = dlerror();
  *error = text ? text : "unknown error";
}

}  // namespace

void *host_open_own_module(std::string *error) {
  void *own = dlopen(nullptr, RTLD_NOW | RTLD_GLOBAL);
  if (!own) take_error(error);
  return own;
}

void *host_open_library(const char *name, std::string *error) {
  // RTLD_GLOBAL: an object may use what an object loaded before it exports.
  void *library = dlopen(name, RTLD_LAZY | RTLD_GLOBAL);
  if (!library) take_error(error);
  return library;
}

void *host_find_symbol(void *library, const char *symbol, std::string *error) {
  // Clears a stale error so the text taken after a null result is this lookup's.
  dlerror();
  void *address = dlsym(library, symbol);
  if (!address) take_error(error);
  return address;
}

bool host_close_library(void *library, std::string *error) {
  if (dlclose(library) == 0) return true;
  take_error(error);
  return false;
}
