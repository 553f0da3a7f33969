// Loading shared objects (dlopen on POSIX, LoadLibrary on Windows).  Every
// failure fills `error` with the system's text.
#pragma once
#include <string>

// The program's own module, whose exported symbols are looked in first.
void *host_open_own_module(std::string *error);
// Opens the library `name`: a name without a directory is looked for in
// the system's usual places.
void *host_open_library(const char *name, std::string *error);
// The address of `symbol` in `library`, or null.
void *host_find_symbol(void *library, const char *symbol, std::string *error);
// Closes the library; false on failure.
bool host_close_library(void *library, std::string *error);
