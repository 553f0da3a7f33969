// The shared part of the fuzz targets: see fuzz_support.h.
#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/char_class.h"
#include "support/strcache.h"
#include "vars/call_limits.h"
#include "vars/expand.h"
#include "vars/function.h"
#include "vars/variable.h"

namespace fuzz_support {

// Streams opened through __wrap_fopen and not yet closed, oldest first; run_guarded closes those
// added during an input, so a stop does not carry them into the next input.
std::vector<FILE *> open_streams;

namespace {

// The mkdtemp template: "/tmp/zuv_", "_fuzz_XXXXXX" and the NUL take 22 bytes, leaving 42 for the
// name; a longer name cuts the XXXXXX, so mkdtemp fails and enter_scratch_directory aborts.
char scratch[64];

char *do_nothing(const char *, unsigned int, char **) { return nullptr; }

// Leaves the scratch directory empty and removes it (a crash leaves it for
// study).
void remove_scratch() {
  // Leaves the scratch directory before emptying it; if that fails, nothing is removed.
  if (chdir("/") != 0) return;
  if (DIR *listing = opendir(scratch)) {
    // unlink removes only non-directories, so a subdirectory made inside stays, the rmdir below
    // fails and the directory is left.
    while (dirent *entry = readdir(listing))
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        unlink((std::string(scratch) + "/" + entry->d_name).c_str());
    closedir(listing);
  }
  rmdir(scratch);
}

}  // namespace

// Must run once before any input; the add_function calls come after function_table_setup and give
// shell and file the handler that returns null.
void start_engine() {
  fill_char_class_table();
  strcache_setup();
  function_table_setup();
  add_function(nullptr, "shell", 0, 0, 0, do_nothing);
  add_function(nullptr, "file", 0, 0, 0, do_nothing);
  messages.program_name = "zuvmake";
}

void enter_scratch_directory(const char *name) {
  snprintf(scratch, sizeof scratch, "/tmp/zuv_%s_fuzz_XXXXXX", name);
  // Any failure aborts; the cleanup is registered with atexit, which abort() does not run, so a
  // crash leaves the directory.
  if (!mkdtemp(scratch) || chdir(scratch) != 0) abort();
  atexit(remove_scratch);
}

void write_file(const char *name, const std::string &bytes) {
  FILE *stream = fopen(name, "wb");
  if (!stream || fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
    abort();
  fclose(stream);
}

void start_fresh_variables(const switch_settings &with) {
  settings = with;
  messages.make_level = 0;
  expansion.reset();
  calls = call_state{};
  variables_setup();
  define_startup_variables();
}

[[noreturn]] void report_finding(const std::string &text) {
  const char *fd = getenv("ZUV_FUZZ_REPORT_FD");
  // The descriptor named in ZUV_FUZZ_REPORT_FD, or 2 when unset; the abort that follows lets the
  // fuzzer record the input.
  dprintf(fd ? atoi(fd) : 2, "finding: %s\n", text.c_str());
  abort();
}

bool names_special_files(const std::string &text) {
  return text.find("/dev/") != std::string::npos ||
         text.find("/proc/") != std::string::npos ||
         text.find("/sys/") != std::string::npos;
}

}  // namespace fuzz_support

extern "C" FILE *__real_fopen(const char *name, const char *mode);
extern "C" int __real_fclose(FILE *stream);

extern "C" FILE *__wrap_fopen(const char *name, const char *mode) {
  FILE *stream = __real_fopen(name, mode);
  if (stream) fuzz_support::open_streams.push_back(stream);
  return stream;
}

extern "C" int __wrap_fclose(FILE *stream) {
  auto &streams = fuzz_support::open_streams;
  // Searches from the newest stream; std::next(found).base() turns the reverse iterator into the
  // forward one on the same element. A stream not in the list is still closed.
  auto found = std::find(streams.rbegin(), streams.rend(), stream);
  if (found != streams.rend()) streams.erase(std::next(found).base());
  return __real_fclose(stream);
}
