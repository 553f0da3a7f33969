// Opening and reading makefiles, the include path, and the list of
// makefiles read.
#pragma once

#include <cstdint>

#include "support/settings.h"

// One makefile read or attempted.  The file database takes these over as
// prerequisite links of the makefiles once it exists.
struct makefile_record {
  makefile_record *next;
  const char *name;  // interned; as found on the include path
  unsigned marks;    // read_flags it was read with
  bool dont_care;    // read with read_dont_care
  // Its modification time as it was read, where the host told it with the
  // status of the open file: the makefile phase needs no status call of
  // its own then.
  bool time_known;
  int64_t seconds;
  long nanoseconds;
};

// Newest first.
extern makefile_record *makefiles_read;

// Null-terminated, interned directories searched for included makefiles.
extern const char **include_directories;

// Puts `name` (interned here) at the front of makefiles_read with the
// read_flags `flags`, so that the makefile phase brings it up to date: what
// read_makefile does for every makefile, and the load directive for every
// object it names.
makefile_record *add_makefile_record(const char *name, unsigned flags);

// Reads one makefile; 1 when it was read, 0 when it could not be opened
// (errno from the first attempt).  Either way it joins makefiles_read.
int read_makefile(const char *name, unsigned flags);
// The same for a name already interned and taken as written (no '~'), as
// the include directive has them.
int read_included_makefile(const char *interned_name, unsigned flags);
