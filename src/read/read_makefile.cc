// Opening one makefile (searching the include path for included ones) and
// choosing the makefiles to read at start-up.
#include "read/read_makefile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/messages.h"
#include "read/eval_lines.h"
#include "read/read_makefiles.h"
#include "read/reader_hooks.h"
#include "read/reader_state.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/text.h"
#include "vars/expand.h"
#include "vars/name_sequence.h"
#include "vars/stack_room.h"
#include "vars/variable.h"

makefile_record *makefiles_read = nullptr;

namespace {

const char *const default_makefile_names[] = {"ZUVmakefile", "makefile",
                                              "Makefile"};

makefile_record *new_record(const char *interned_name, unsigned flags) {
  auto *record =
      static_cast<makefile_record *>(xcalloc(sizeof(makefile_record)));
  record->name = interned_name;
  record->marks = flags;
  record->dont_care = (flags & read_dont_care) != 0;
  return record;
}

void show_reading(const char *name, unsigned flags) {
  if (!(settings.debug_level & debug_verbose)) return;
  message(false, "Reading makefile '%s'%s%s%s%s...", name,
          (flags & read_no_default_goal) ? " (no default goal)" : "",
          (flags & read_included) ? " (search path)" : "",
          (flags & read_dont_care) ? " (don't care)" : "",
          (flags & read_no_tilde) ? " (no ~ expansion)" : "");
}

// A descriptor of the makefile, or -1 with errno set.  Running out of
// memory or descriptors stops the run rather than reading as "not found".
int open_makefile(const char *name) {
  int descriptor;
  do {
    errno = 0;
    descriptor = open(name, O_RDONLY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0 && (errno == ENOMEM || errno == ENFILE || errno == EMFILE))
    fatal(expansion.current_location, "%s", host_error_text(errno));
  return descriptor;
}

// Tries the include directories for a relative name; *found becomes the
// interned name the makefile was found under.
int open_on_include_path(const char *name, const char **found) {
  if (!include_directories || name[0] == '/') return -1;
  for (const char **directory = include_directories; *directory; ++directory) {
    std::string candidate = std::string(*directory) + "/" + name;
    int descriptor = open_makefile(candidate.c_str());
    if (descriptor >= 0) {
      *found = strcache_intern(candidate.c_str());
      return descriptor;
    }
  }
  return -1;
}

makefile_record *push_record(const char *interned_name, unsigned flags) {
  makefile_record *record = new_record(interned_name, flags);
  record->next = makefiles_read;
  makefiles_read = record;
  return record;
}

// MAKEFILE_LIST gets the name the file was found under; locations in it
// carry the name as it was asked for.
void read_descriptor(int descriptor, makefile_record *record,
                     const char *asked_name, unsigned flags) {
  makefile_location list_location{asked_name, 1};
  append_to_global(&list_location, "MAKEFILE_LIST", record->name,
                   &reader.makefile_list);
  // The makefile is read whole and closed before its lines are
  // evaluated: nested includes hold no open file, and a stop while they
  // run leaves none behind (a temporary makefile can then be removed on
  // every host).
  line_source source;
  open_file_status status =
      open_descriptor_source(&source, descriptor, asked_name, 8192);
  record->time_known = status.time_known;
  record->seconds = status.seconds;
  record->nanoseconds = status.nanoseconds;
  const makefile_location *saved_location = expansion.current_location;
  expansion.current_location = &source.location;
  eval_lines(&source, !(flags & read_no_default_goal));
  expansion.current_location = saved_location;
  close_stream_source(&source);
}

bool default_makefile_exists(const char *name) {
  if (read_hooks.file_exists) return read_hooks.file_exists(name);
  struct stat status;
  return stat(name, &status) == 0;
}

void read_or_report(const char *name) {
  if (!read_makefile(name, 0)) error_with_errno("", name);
}

void read_makefiles_variable() {
  int saved_warning = settings.warn_undefined_variables;
  settings.warn_undefined_variables = 0;
  std::string value = expand("$(MAKEFILES)");
  settings.warn_undefined_variables = saved_warning;
  const char *cursor = value.c_str();
  size_t length;
  while (const char *word = next_word(&cursor, &length))
    read_makefile(std::string(word, length).c_str(),
                  read_no_default_goal | read_included | read_dont_care);
}

// Reads the makefile asked for as `asked_name` (interned, '~' already
// dealt with).
int read_interned(const char *asked_name, unsigned flags) {
  int descriptor = open_makefile(asked_name);
  int first_error = errno;
  const char *found_name = asked_name;
  if (descriptor < 0 && (flags & read_included))
    descriptor = open_on_include_path(asked_name, &found_name);
  makefile_record *record = push_record(found_name, flags);
  if (descriptor < 0) {
    errno = first_error;
    return 0;
  }
  read_descriptor(descriptor, record, asked_name, flags);
  return 1;
}

}  // namespace

int read_makefile(const char *name, unsigned flags) {
  check_stack_room_for_reading(expansion.current_location, "include");
  show_reading(name, flags);
  if (!(flags & read_no_tilde) && name[0] == '~') {
    if (char *home = expand_tilde(name)) {
      const char *asked_name = strcache_intern(home);
      free(home);
      return read_interned(asked_name, flags);
    }
  }
  return read_interned(strcache_intern(name), flags);
}

int read_included_makefile(const char *interned_name, unsigned flags) {
  check_stack_room_for_reading(expansion.current_location, "include");
  show_reading(interned_name, flags);
  return read_interned(interned_name, flags);
}

makefile_record *add_makefile_record(const char *name, unsigned flags) {
  return push_record(strcache_intern(name), flags);
}

makefile_record *read_all_makefiles(string_list *makefiles) {
  define_variable("MAKEFILE_LIST", "", origin_makefile, false);
  if (settings.debug_level & debug_basic)
    message(false, "Reading makefiles...");
  read_makefiles_variable();
  if (makefiles && makefiles->count > 0) {
    for (unsigned i = 0; i < makefiles->count; ++i) {
      read_or_report(makefiles->list[i]);
      makefiles->list[i] = makefiles_read->name;
    }
    return makefiles_read;
  }
  for (const char *name : default_makefile_names) {
    if (default_makefile_exists(name)) {
      read_or_report(name);
      return makefiles_read;
    }
  }
  makefile_record **tail = &makefiles_read;
  while (*tail) tail = &(*tail)->next;
  for (const char *name : default_makefile_names) {
    *tail = new_record(strcache_intern(name), read_dont_care);
    tail = &(*tail)->next;
  }
  return makefiles_read;
}
