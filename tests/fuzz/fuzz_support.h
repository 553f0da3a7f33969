// What the fuzz targets share, under libFuzzer and in the smoke runs
// (smoke_main.cc): the engine's start-up, a fresh variables subsystem for
// each input, a scratch directory, and the guard around each input.
//
// An orderly stop (fatal(), $(error), bad switches) must return to the
// fuzzing loop with the next input starting afresh: run_guarded installs an
// exit function that throws, and closes the streams a stop left open.  The
// targets are linked with fopen/fclose wrapped (-Wl,--wrap, see
// tests/fuzz/CMakeLists.txt) so that fuzz_support.cc sees every stream.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "output/messages.h"
#include "support/settings.h"

namespace fuzz_support {

// Thrown in place of the orderly exit; caught around each input.
struct orderly_stop {
  int status;
};

// Streams opened and not yet closed.
extern std::vector<FILE *> open_streams;

// What every target needs before its first input: the character classes,
// the string cache, the function table with $(shell) and $(file) doing
// nothing (an input must not run commands or write files of its choice),
// and the program's name for messages.
void start_engine();

// Makes /tmp/zuv_NAME_fuzz_XXXXXX and works in it; at exit the files in it
// and the directory are removed.  Corpus paths must therefore be absolute.
void enter_scratch_directory(const char *name);

// Writes `bytes` to `name` in the working directory.
void write_file(const char *name, const std::string &bytes);

// `with` as the switches, then a fresh expansion state, call limits and
// variables subsystem with the start-up variables defined.
void start_fresh_variables(const switch_settings &with);

// Describes a finding and ends the run.  The smoke runner silences standard
// error and names the descriptor to use in ZUV_FUZZ_REPORT_FD.
[[noreturn]] void report_finding(const std::string &text);

// Inputs naming device or process files are skipped: reading /dev/zero
// never ends, by design.
bool names_special_files(const std::string &text);

// Runs `body`; a stop with status 2 (the end of bad input) is expected, any
// other status is a finding.  Streams it left open are closed.
template <typename body_type>
void run_guarded(body_type body) {
  const size_t streams_before = open_streams.size();
  messages.exit_function = [](int status) { throw orderly_stop{status}; };
  try {
    body();
  } catch (const orderly_stop &stop) {
    if (stop.status != 2)
      report_finding("stopped with status " + std::to_string(stop.status));
  }
  while (open_streams.size() > streams_before) {
    FILE *stream = open_streams.back();
    open_streams.pop_back();
    fclose(stream);
  }
}

}  // namespace fuzz_support
