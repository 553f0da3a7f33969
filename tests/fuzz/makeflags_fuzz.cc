// libFuzzer target for the decoder of MAKEFLAGS and the switches: each
// input is a MAKEFLAGS value as a sub-make would find it in its
// environment.  It is decoded and MAKEFLAGS is composed again from the
// resulting switches; decoding that text must give the same switches and
// command-line variables (a difference is a finding).
//
// $(shell) does nothing here (the value is expanded before decoding).
//
// Build and run: see read_fuzz.cc (the target is makeflags_fuzz, its seeds
// are in corpus/makeflags).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/makeflags.h"
#include "driver/switches.h"
#include "fuzz_support.h"
#include "vars/expand.h"
#include "vars/variable.h"

namespace {

// What a decoding produced: MAKEFLAGS composed again, expanded as a
// sub-make would receive it, and the command-line variables it defined
// ("name=value", sorted: they are listed newest first, and an append such
// as «A+=x» comes back folded into the value).
struct decoded {
  std::string composed;
  std::string switches;  // the composed text before the variables
  std::vector<std::string> variables;
  // A name ending in an operator's first character (only a computed name
  // such as «A+$B» gives one) comes back as that operator («A+=x»): known
  // and left alone, so such inputs are not compared.
  bool odd_name = false;
};

decoded decode_and_compose(const std::string &text) {
  fuzz_support::start_fresh_variables(initial_switch_settings());
  plain_arguments = {};
  // As imported from the environment: a recursive variable.
  define_variable("MAKEFLAGS", text.c_str(), origin_environment, true);
  parse_env_switches("MAKEFLAGS", 9);
  decode_debug_flags();
  // As at start-up: the texts MAKEFLAGS refers to, then MAKEFLAGS.
  define_command_line_variables_text();
  define_eval_flags();
  build_makeflags(true, false);
  decoded result;
  char *value = expand_to_new("$(MAKEFLAGS)", nullptr);
  result.composed = value;
  free(value);
  result.switches = result.composed.substr(0, result.composed.find(" -- "));
  for (variable *v : plain_arguments.command_line_variables) {
    std::string name = v->name;
    if (!name.empty() && strchr("+:?!", name.back())) result.odd_name = true;
    result.variables.push_back(name + "=" + v->value);
  }
  std::sort(result.variables.begin(), result.variables.end());
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::start_engine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(strlen(text.c_str()));
  fuzz_support::run_guarded([&] {
    decoded first = decode_and_compose(text);
    if (first.odd_name) return;
    decoded second = decode_and_compose(first.composed);
    if (first.switches != second.switches ||
        first.variables != second.variables)
      fuzz_support::report_finding("MAKEFLAGS not stable: input '" + text +
                                   "', composed '" + first.composed +
                                   "', then '" + second.composed + "'");
  });
  return 0;
}
