// The «load» directive: shared objects that extend the program through the
// interface of load/yvo.h.
#pragma once
#include <string>

#include "output/location.h"

// Loads each object named in `text` (unexpanded).  Under «-load»
// (`no_error`) an object that cannot be opened is passed over quietly.
void load_directive(const char *text, bool no_error,
                    const makefile_location *where);
// Loads one object, «file» or «file(symbol)»; `name` is replaced by the
// interned file name.  1 when it was loaded already, otherwise the setup
// function's result, or 0 when loading failed.
int load_extension(const makefile_location *where, const char **name,
                   bool no_error);
// Opens the library `file_name` (an object in the current directory
// first) and finds `symbol` in it; a symbol the program has itself is
// found without loading anything.  Null when the library cannot be opened
// (an error unless `no_error`); a missing symbol is fatal.
void *open_extension(const makefile_location *where, bool no_error,
                     const char *file_name, const char *symbol);
// Closes the object loaded from `name` (its record stays), before a rule
// rebuilds it.
void unload_extension(const char *name);
// The setup symbol of an object file: the leading run of letters, digits
// and '_' of its base name, then "_yvo_setup".
std::string setup_symbol_for(const char *file_name);

// One object loaded: newest first.  `handle` is null once it was unloaded.
struct loaded_object {
  loaded_object *next;
  const char *name;
  void *handle;
};

struct load_state {
  loaded_object *objects = nullptr;
  void *own_module = nullptr;  // opened on first use
  void reset();
};
extern load_state loader;

// Installs the directive for the reader and the unloading for recipes.
void install_load_support();
