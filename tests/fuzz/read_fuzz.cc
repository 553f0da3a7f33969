// libFuzzer target for the makefile reader: each input is read as a
// makefile (or evaluated as text, like --eval and $(eval)) over a fresh
// variables subsystem, file database and reader state.
//
// Bad makefile text must end in a located message through fatal(), which
// leaves through messages.exit_function; the shared guard (fuzz_support.h)
// turns that into a return to the fuzzing loop, so any other exit, a signal
// or a sanitizer report is a finding.
//
// The first byte of an input chooses how it is read (the rest is the text):
//   bit 0  evaluate it as text instead of reading the file "fuzz.mk"
//   bit 1  --warn-undefined-variables
//   bit 2  -e, with two variables imported from the environment
// Inputs naming device or process files are skipped.  $(shell) and $(file)
// do nothing, "!=" has no command runner (it stops with its message), and
// everything runs in a scratch directory holding "inc.mk" to include.
//
// Build and run (corpus paths must be absolute, because of the scratch
// directory; leaks are not looked for, records live for the whole run):
//   CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DZUV_FUZZ=ON
//       -DZUV_BUILD_TESTS=OFF && ninja -C build/fuzz read_fuzz
//   tests/fuzz/mutate_run.sh --seeds /tmp/seeds
//   ASAN_OPTIONS=detect_leaks=0 build/fuzz/tests/fuzz/read_fuzz -fork=1
//       -ignore_ooms=1 -close_fd_mask=3 -max_len=4096 -timeout=15
//       /tmp/corpus /tmp/seeds tests/fuzz/corpus/read
// (each command on one line).  The other targets run the same way with
// their own corpus under tests/fuzz/corpus.
// A stop leaves what the stopped expansion held allocated, so one process
// grows by tens of kilobytes per input; -fork=1 runs the inputs in worker
// processes that are replaced from time to time.
#include <cstdint>
#include <string>

#include "../support/fresh_reader.h"
#include "fuzz_support.h"
#include "read/read_makefiles.h"
#include "vars/variable.h"

namespace {

void reset_state(uint8_t mode) {
  switch_settings with = initial_switch_settings();
  with.warn_undefined_variables = (mode & 2) != 0;
  with.environment_overrides = (mode & 4) != 0;
  fuzz_support::start_fresh_variables(with);
  if (mode & 4) {
    define_variable("FUZZ_ENV", "environment", origin_environment, false);
    define_variable("HOME", "/nonexistent", origin_environment, false);
  }
  start_fresh_reader();
}

void read_input(uint8_t mode, std::string &text) {
  if (mode & 1) {
    eval_text(text.data(), nullptr);
    return;
  }
  fuzz_support::write_file("fuzz.mk", text);
  read_makefile("fuzz.mk", 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::start_engine();
  fuzz_support::enter_scratch_directory("read");
  fuzz_support::write_file("inc.mk",
                           "inc_var := included\n$(info in inc.mk)\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (fuzz_support::names_special_files(text)) return 0;
  fuzz_support::run_guarded([&] {
    reset_state(mode);
    read_input(mode, text);
  });
  return 0;
}
