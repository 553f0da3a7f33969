// libFuzzer target for the makefile reader: each input is read as a
// makefile (or evaluated as text, like --eval and $(eval)) over a fresh
// variables subsystem, file database and reader state.
//
// Bad makefile text must end in a located message through fatal(), which
// leaves through messages.exit_function.  This target installs one that
// throws, so an orderly stop returns to the fuzzing loop and the next input
// starts from a reset state; any other exit, a signal or a sanitizer report
// is a finding.
//
// The first byte of an input chooses how it is read (the rest is the text):
//   bit 0  evaluate it as text instead of reading the file "fuzz.mk"
//   bit 1  --warn-undefined-variables
//   bit 2  -e, with two variables imported from the environment
// Inputs naming device or process files ("/dev/", "/proc/", "/sys/") are
// skipped: an include of /dev/zero never ends, by design.  $(shell) and
// $(file) are replaced by functions that do nothing, "!=" has no command
// runner (it stops with its message), and everything runs in a scratch
// directory made at start-up.
//
// Build and run (corpus paths must be absolute, because of the scratch
// directory; leaks are not looked for, records live for the whole run):
//   CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DZUV_FUZZ=ON
//       -DZUV_BUILD_TESTS=OFF && ninja -C build/fuzz read_fuzz
//   tests/fuzz/mutate_run.sh --seeds /tmp/seeds
//   ASAN_OPTIONS=detect_leaks=0 build/fuzz/tests/fuzz/read_fuzz -fork=1
//       -ignore_ooms=1 -close_fd_mask=3 -max_len=4096 -timeout=15
//       /tmp/corpus /tmp/seeds tests/fuzz/corpus/read
// (each command on one line).
// A stop leaves what the stopped expansion held allocated, so one process
// grows by tens of kilobytes per input; -fork=1 runs the inputs in worker
// processes that are replaced from time to time.  Inputs much longer than
// 4096 bytes are slow by nature: text nested N levels deep is copied at
// each level.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../support/fresh_reader.h"
#include "graph/file.h"
#include "graph/rule_store.h"
#include "output/messages.h"
#include "read/conditionals.h"
#include "read/read_makefiles.h"
#include "read/reader_state.h"
#include "support/char_class.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "vars/call_limits.h"
#include "vars/expand.h"
#include "vars/function.h"
#include "vars/hooks.h"
#include "vars/variable.h"

namespace {

// Thrown in place of the orderly exit; caught around each input.
struct orderly_stop {
  int status;
};

// Streams opened while an input runs: a stop in the middle of an included
// makefile leaves its stream open, and the next inputs would run out of
// descriptors.
std::vector<FILE *> open_streams;

char *do_nothing(const char *, unsigned int, char **) { return nullptr; }

// The scratch directory, removed at exit (a crash leaves it for study).
char scratch[] = "/tmp/zuv_read_fuzz_XXXXXX";

// The orderly exit: see the top of this file.
[[noreturn]] void stop_input(int status) { throw orderly_stop{status}; }

void remove_scratch() {
  if (chdir("/") != 0) return;
  for (const char *name : {"fuzz.mk", "inc.mk"})
    unlink((std::string(scratch) + "/" + name).c_str());
  rmdir(scratch);
}

void reset_state(uint8_t mode) {
  settings = switch_settings{};
  settings.warn_undefined_variables = (mode & 2) != 0;
  settings.environment_overrides = (mode & 4) != 0;
  messages.make_level = 0;
  expansion.reset();
  calls = call_state{};
  variables_setup();
  define_startup_variables();
  if (mode & 4) {
    define_variable("FUZZ_ENV", "environment", origin_environment, false);
    define_variable("HOME", "/nonexistent", origin_environment, false);
  }
  start_fresh_reader();
}

bool names_special_files(const std::string &text) {
  return text.find("/dev/") != std::string::npos ||
         text.find("/proc/") != std::string::npos ||
         text.find("/sys/") != std::string::npos;
}

void read_input(uint8_t mode, std::string &text) {
  if (mode & 1) {
    eval_text(text.data(), nullptr);
    return;
  }
  FILE *stream = fopen("fuzz.mk", "wb");
  if (!stream) abort();
  fwrite(text.data(), 1, text.size(), stream);
  fclose(stream);
  read_makefile("fuzz.mk", 0);
}

}  // namespace

extern "C" FILE *__real_fopen(const char *name, const char *mode);
extern "C" int __real_fclose(FILE *stream);

extern "C" FILE *__wrap_fopen(const char *name, const char *mode) {
  FILE *stream = __real_fopen(name, mode);
  if (stream) open_streams.push_back(stream);
  return stream;
}

extern "C" int __wrap_fclose(FILE *stream) {
  for (size_t i = 0; i < open_streams.size(); ++i)
    if (open_streams[i] == stream) {
      open_streams.erase(open_streams.begin() + static_cast<long>(i));
      break;
    }
  return __real_fclose(stream);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fill_char_class_table();
  strcache_setup();
  function_table_setup();
  add_function(nullptr, "shell", 0, 0, 0, do_nothing);
  add_function(nullptr, "file", 0, 0, 0, do_nothing);
  messages.program_name = "zuvmake";
  messages.exit_function = stop_input;
  if (!mkdtemp(scratch) || chdir(scratch) != 0) abort();
  atexit(remove_scratch);
  FILE *included = fopen("inc.mk", "wb");
  if (!included) abort();
  fputs("inc_var := included\n$(info in inc.mk)\n", included);
  fclose(included);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (names_special_files(text)) return 0;
  reset_state(mode);
  const size_t streams_before = open_streams.size();
  try {
    read_input(mode, text);
  } catch (const orderly_stop &stop) {
    // The expected end of bad input: fatal() and $(error) stop with 2.
    if (stop.status != 2) abort();
  }
  while (open_streams.size() > streams_before) {
    FILE *stream = open_streams.back();
    open_streams.pop_back();
    __real_fclose(stream);
  }
  return 0;
}
