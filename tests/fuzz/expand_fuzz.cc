// libFuzzer target for the expansion engine and the function library: each
// input is one makefile text, evaluated (assignments, conditionals and rule
// lines are read; no recipe runs), after which every variable it defined is
// expanded, so recursive values and the functions in them run too.  With
// the first byte's bit 0 set the text is instead expanded as one value.
//
// The first byte chooses how the rest is used:
//   bit 0  expand the text as a value instead of evaluating it
//   bit 1  --warn-undefined-variables
// $(shell) and $(file) do nothing here; inputs naming device or process
// files are skipped; everything runs in a scratch directory.
//
// Build and run: see read_fuzz.cc (the target is expand_fuzz, its seeds
// are in corpus/expand).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "../support/fresh_reader.h"
#include "fuzz_support.h"
#include "read/read_makefiles.h"
#include "vars/expand.h"

namespace {

// Values for the functions to work on.
const char prelude[] =
    "words := a b.c d/e.o ./f.h  g%h\n"
    "pair = $(1)+$(2)\n"
    "empty :=\n"
    "space := $(empty) $(empty)\n";

std::set<std::string> variable_names() {
  char *names = expand_to_new("$(.VARIABLES)", nullptr);
  std::set<std::string> found;
  std::istringstream words(names);
  for (std::string word; words >> word;) found.insert(word);
  free(names);
  return found;
}

void reset_state(uint8_t mode) {
  switch_settings with = initial_switch_settings();
  with.warn_undefined_variables = (mode & 2) != 0;
  fuzz_support::start_fresh_variables(with);
  start_fresh_reader();
  std::string text = prelude;
  eval_text(text.data(), nullptr);
}

void evaluate_and_expand(std::string &text) {
  const std::set<std::string> before = variable_names();
  eval_text(text.data(), nullptr);
  for (const std::string &name : variable_names()) {
    if (before.count(name)) continue;
    free(expand_to_new(("$(" + name + ")").c_str(), nullptr));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::start_engine();
  fuzz_support::enter_scratch_directory("expand");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (fuzz_support::names_special_files(text)) return 0;
  // The text is C text to the engine: it ends at a NUL byte.
  text.resize(strlen(text.c_str()));
  fuzz_support::run_guarded([&] {
    reset_state(mode);
    if (mode & 1)
      free(expand_to_new(text.c_str(), nullptr));
    else
      evaluate_and_expand(text);
  });
  return 0;
}
