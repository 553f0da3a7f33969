// The switch table and the decoding of switch vectors (the command line and
// the switch texts held in ZUVMAKEFLAGS and MAKEFLAGS).  The same table also
// drives the composition of MAKEFLAGS for sub-makes (makeflags.h), so its
// order matters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/settings.h"

struct variable;

enum switch_type : uint8_t {
  sw_flag,          // int setting becomes 1
  sw_flag_off,      // int setting becomes 0
  sw_string,        // string_list setting, every occurrence appended
  sw_filename,      // string_list of normalised, interned names
  sw_positive_int,  // unsigned setting
  sw_floating,      // double setting
  sw_ignore,        // accepted, no effect
};

enum switch_flag_bits : unsigned {
  swf_environment = 0x1,   // may come from MAKEFLAGS / ZUVMAKEFLAGS
  swf_makeflags = 0x2,     // passed on to sub-makes in MAKEFLAGS
  swf_not_remaking = 0x4,  // not passed on while makefiles are remade
};

// Codes of the switches that have only a long name.
enum long_only_switch_codes : int32_t {
  code_debug = 128,
  code_jobserver_fds,
  code_trace,
  code_no_print_directory,
  code_warn_undefined_variables,
  code_eval,
  code_sync_mutex,
  code_jobserver_auth,
  code_graph,
  code_timings,
  code_stdin_copy,
};

// One switch.  `no_arg_value` and `default_value` point at a value of the
// setting's type (int, unsigned, double; a `const char *` for list-valued
// switches) or are null.  A switch with a no-argument value takes an
// optional argument; other string, filename and number switches require one.
struct switch_record {
  int32_t code;  // the letter, or 128 and up for a long-only switch
  switch_type type;
  void *setting;   // into `settings`; null for sw_ignore
  unsigned flags;  // switch_flag_bits
  const void *no_arg_value;
  const void *default_value;
  const char *long_name;  // null when the switch has only a letter
};

// A further long name for a table entry; it takes the same argument.
struct switch_alias {
  const char *long_name;
  int32_t code;
};

extern const switch_record switch_table[];
extern const size_t switch_table_count;
extern const switch_alias switch_aliases[];
extern const size_t switch_alias_count;

// The table entry with this code, or null.
const switch_record *find_switch(int32_t code);

// Decodes one vector; element 0 is a program name and is skipped.  From the
// environment, switches without swf_environment are ignored, the parser is
// silent, and bad usage does not end the run.  On the command line bad usage
// prints the usage text and exits with 2, -h prints it and exits with 0.
void parse_switches(int argc, const char *const *argv, bool from_environment);

// Decodes a switch text as held in MAKEFLAGS (already expanded): words split
// on blanks, "\x" standing for x, and a first word without '-' or '=' read
// as single letters ("ks" is -k -s).
void parse_switch_text(const char *text);

// A filename argument as kept in the settings and goals: "~" and "~/..."
// expanded, leading "./" removed, interned.  An empty name is fatal.
const char *normalize_file_name(const char *name);

// Combines -d and the --debug values into settings.debug_level.
void decode_debug_flags();
// Sets settings.output_sync_mode from the -O values and checks that every
// --sync-mutex value names the same mutex.
void decode_output_sync();

// What the plain arguments of the command line and of MAKEFLAGS produced.
// The variables are owned by the global variable set; the goal names are
// interned.  Both live for the whole run.
struct plain_argument_lists {
  // Variables assigned by plain arguments, newest first, each once.
  std::vector<variable *> command_line_variables;
  // Goals named on the command line, normalised, in command-line order.
  string_list goal_list;
};
extern plain_argument_lists plain_arguments;

// "-" alone is ignored.  An assignment is defined with origin command line
// and remembered in command_line_variables.  Any other text is a goal when
// it comes from the command line (it joins goal_list and MAKECMDGOALS) and
// ignored when it comes from MAKEFLAGS.
void handle_plain_argument(const char *text, bool from_environment);
