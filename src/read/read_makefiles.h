// The reader's entry points for the start-up and for the functions that
// evaluate text as makefile source.
#pragma once

#include "output/location.h"
#include "read/read_makefile.h"
#include "support/settings.h"

// Builds include_directories from the -I list and the built-in directories
// (those that exist) and appends each to .INCLUDE_DIRS.  Once, before any
// makefile is read.
void build_include_path(const string_list *include_dirs);

// Evaluates `text` (modified in place) as makefile lines at `where`; without
// it at expansion.current_location, or with no location at all.  For --eval,
// the eval function and loaded objects.
void eval_text(char *text, const makefile_location *where);

// Installs the reader's service for the functions: $(eval) reads its text
// through vars_hooks.eval_text.
void reader_setup();

// Reads the MAKEFILES words, then the -f makefiles (each entry is replaced
// by the name the makefile was found under) or the first default makefile
// that exists.  Returns makefiles_read; without any makefile it ends with
// don't-care records for the default names, so rules may create one.
makefile_record *read_all_makefiles(string_list *makefiles);
