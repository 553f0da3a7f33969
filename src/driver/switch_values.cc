// Interpreting switch arguments once they are collected: file names, the
// --debug letters and the -O types.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver_state.h"
#include "driver/switches.h"
#include "output/messages.h"
#include "support/strcache.h"

namespace {

// "~" and "~/rest" become the home directory followed by the rest.  A name
// naming a user ("~user/x") is kept as written, and so is every name when
// HOME is unset or empty.  The include-search code will provide the full
// expansion, which also consults a makefile's own HOME variable; until then
// the environment's HOME is what switches can see anyway, since no makefile
// has been read when they are decoded.
std::string expand_home(const char *name) {
  if (name[1] != '\0' && name[1] != '/') return name;
  const char *home = getenv("HOME");
  if (!home || !*home) return name;
  return std::string(home) + (name + 1);
}

}  // namespace

const char *normalize_file_name(const char *name) {
  if (!*name) fatal(nullptr, "empty string invalid as file name");
  std::string expanded;
  if (name[0] == '~') {
    expanded = expand_home(name);
    name = expanded.c_str();
  }
  // "./x" and ".//x" name the same file as "x"; "./" alone stays.
  while (name[0] == '.' && name[1] == '/') {
    name += 2;
    while (*name == '/') ++name;
  }
  return strcache_intern(*name ? name : "./");
}

namespace {

// The bits one --debug word adds; -1 for "none", which clears the level.
int debug_word_bits(const char *word) {
  switch (tolower(static_cast<unsigned char>(*word))) {
    case 'a':
      return debug_all_bits;
    case 'b':
      return debug_basic;
    case 'v':
      return debug_basic | debug_verbose;
    case 'i':
      return debug_basic | debug_implicit;
    case 'j':
      return debug_jobs;
    case 'm':
      return debug_basic | debug_makefiles;
    case 'n':
      return -1;
  }
  fatal(nullptr, "unknown debug level specification '%s'", word);
}

bool is_debug_separator(char c) { return c == ',' || c == ' '; }

}  // namespace

// Every --debug value ever given is read again on each decoding; adding bits
// twice changes nothing, and "n" clears whatever came before it in order.
void decode_debug_flags() {
  int level = settings.debug_all ? debug_all_bits : settings.debug_level;
  for (unsigned i = 0; i < settings.debug_flags.count; ++i) {
    const char *p = settings.debug_flags.list[i];
    for (;;) {
      while (is_debug_separator(*p)) ++p;
      if (!*p) break;
      int bits = debug_word_bits(p);
      level = bits < 0 ? 0 : level | bits;
      while (*p && !is_debug_separator(*p)) ++p;
    }
  }
  settings.debug_level = level;
  if (level == 0)
    settings.debug_all = 0;
  else
    driver.verify_at_exit = true;
}

void decode_output_sync() {
  static const char *const mode_names[] = {"none", "line", "target", "recurse"};
  for (unsigned i = 0; i < settings.output_sync_types.count; ++i) {
    const char *type = settings.output_sync_types.list[i];
    int mode = -1;
    for (int m = 0; m < 4; ++m)
      if (strcmp(type, mode_names[m]) == 0) mode = m;
    if (mode < 0) fatal(nullptr, "unknown output-sync type '%s'", type);
    settings.output_sync_mode = mode;
  }
  // Output synchronisation opens the mutex named by the first value.
  const string_list &mutexes = settings.sync_mutex;
  for (unsigned i = 1; i < mutexes.count; ++i)
    if (strcmp(mutexes.list[i], mutexes.list[0]) != 0)
      fatal(nullptr, "internal error: multiple --sync-mutex options");
}
