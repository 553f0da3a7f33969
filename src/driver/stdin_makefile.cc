#include "driver/stdin_makefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver_state.h"
#include "output/messages.h"
#include "read/read_makefiles.h"
#include "support/host/host.h"
#include "support/settings.h"
#include "support/strcache.h"

namespace {

std::string temporary_name_template() {
  std::string name = host_temporary_directory();
  char last = name.empty() ? '\0' : name.back();
  if (last != '/' && !(host().backslash_separates && last == '\\')) name += '/';
  return name + "ZvXXXXXX";
}

void copy_stream(FILE *from, FILE *to) {
  char block[2048];
  size_t got;
  while ((got = fread(block, 1, sizeof block, from)) > 0) {
    if (fwrite(block, 1, got, to) != got)
      fatal_with_errno("fwrite (temporary file)");
  }
}

// A restarted run was told where the first run copied standard input:
// that copy stands for "-" (however the switch was spelt) and is removed
// when this run ends.  Only a restart passes it, so it is ignored in a
// run that is not one.
const char *copy_from_previous_run() {
  if (messages.restart_count == 0 || settings.stdin_copy.count == 0)
    return nullptr;
  return strcache_intern(
      settings.stdin_copy.list[settings.stdin_copy.count - 1]);
}

}  // namespace

const char *copy_stdin_makefile() {
  const char *earlier_copy = copy_from_previous_run();
  if (earlier_copy) driver.stdin_makefile = earlier_copy;
  bool seen = false;
  for (unsigned i = 0; i < settings.makefiles.count; ++i) {
    if (strcmp(settings.makefiles.list[i], "-") != 0) continue;
    if (seen) fatal(nullptr, "Makefile from standard input specified twice.");
    seen = true;
    if (earlier_copy) {
      settings.makefiles.list[i] = earlier_copy;
      continue;
    }
    std::string name = temporary_name_template();
    FILE *copy = host_create_temporary_file(name);
    if (!copy) fatal_with_errno("fopen (temporary file)");
    // Known before the copy, so an interrupted run still removes it.
    driver.stdin_makefile = strcache_intern(name.c_str());
    copy_stream(stdin, copy);
    if (fclose(copy) != 0) fatal_with_errno("fwrite (temporary file)");
    settings.makefiles.list[i] = driver.stdin_makefile;
  }
  return driver.stdin_makefile;
}

void remove_stdin_makefile(bool report) {
  if (!driver.stdin_makefile) return;
  const char *name = driver.stdin_makefile;
  driver.stdin_makefile = nullptr;
  if (remove(name) != 0 && errno != ENOENT && report)
    error_with_errno("unlink (temporary file): ", name);
}
