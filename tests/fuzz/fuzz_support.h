// What the libFuzzer targets share: an orderly stop (fatal(), $(error), bad
// switches) must return to the fuzzing loop with the next input starting
// afresh, and streams a stop left open must be closed.  run_guarded installs
// an exit function that throws; the targets are linked with fopen/fclose
// wrapped (-Wl,--wrap, see CMakeLists.txt beside this file).  Include this
// header in exactly one source of each target.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/messages.h"

namespace fuzz_support {

// Thrown in place of the orderly exit; caught around each input.
struct orderly_stop {
  int status;
};

// Streams opened while an input runs.
inline std::vector<FILE *> open_streams;

// Describes a finding and ends the run.  The smoke runner silences standard
// error and names the descriptor to use in ZUV_FUZZ_REPORT_FD.
[[noreturn]] inline void report_finding(const std::string &text) {
  const char *fd = getenv("ZUV_FUZZ_REPORT_FD");
  dprintf(fd ? atoi(fd) : 2, "finding: %s\n", text.c_str());
  abort();
}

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

// Inputs naming device or process files are skipped: reading /dev/zero
// never ends, by design.
inline bool names_special_files(const std::string &text) {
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
  for (size_t i = 0; i < streams.size(); ++i)
    if (streams[i] == stream) {
      streams.erase(streams.begin() + static_cast<long>(i));
      break;
    }
  return __real_fclose(stream);
}
