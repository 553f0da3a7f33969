// The settings that command-line switches (and MAKEFLAGS) change.  One
// process-wide record, read by every layer; the driver's switch table
// (driver/switches.h) decodes the switches into it.
#pragma once

// A growable, null-terminated list of texts; a list-valued switch appends
// every occurrence.
struct string_list {
  const char **list;
  unsigned count;
  unsigned capacity;
};

void string_list_append(string_list *list, const char *text);

enum debug_bits : int {
  debug_basic = 0x1,
  debug_verbose = 0x2,
  debug_jobs = 0x4,
  debug_implicit = 0x8,
  debug_makefiles = 0x100,
  debug_all_bits = 0xFFF,
};

enum output_sync_modes : int {
  output_sync_none = 0,
  output_sync_line = 1,
  output_sync_target = 2,
  output_sync_recurse = 3,
};

struct switch_settings {
  int always_make;            // -B
  int debug_all;              // -d
  int suspend_for_debug;      // -D
  int environment_overrides;  // -e
  int help;                   // -h
  int ignore_all_errors;      // -i
  int keep_going;             // -k / -S
  int check_symlink_times;    // -L
  int just_print;             // -n
  int print_data_base;        // -p
  int question;               // -q
  int no_builtin_rules;       // -r
  int no_builtin_variables;   // -R
  int silent;                 // -s
  int touch;                  // -t
  int version;                // -v
  int print_directory;        // -w
  int trace;                  // --trace
  int no_print_directory;     // --no-print-directory
  int warn_undefined_variables;

  string_list directories;        // -C
  string_list makefiles;          // -f
  string_list include_dirs;       // -I
  string_list old_files;          // -o
  string_list new_files;          // -W
  string_list output_sync_types;  // -O
  string_list debug_flags;        // --debug
  string_list jobserver_fds;      // --jobserver-fds
  string_list jobserver_auth;     // --jobserver-auth
  string_list eval_strings;       // --eval
  string_list sync_mutex;         // --sync-mutex
  string_list graph_files;        // --graph ("-": standard output)
  string_list timings_files;      // --timings
  string_list stdin_copy;         // internal: a restart's copy of "-f -"

  unsigned job_slots;  // -j (0: unlimited)
  double max_load;     // -l (-1: no limit)

  int debug_level;       // combined debug bits
  int output_sync_mode;  // output_sync_modes
};

// The settings before any switch was seen: every flag 0, every list empty,
// one job slot, no load limit.
constexpr switch_settings initial_switch_settings() {
  switch_settings initial{};
  initial.job_slots = 1;
  initial.max_load = -1;
  return initial;
}

extern switch_settings settings;

// Back to initial_switch_settings(); the lists are dropped, not freed (their
// texts may be shared with the switch vectors).
void reset_settings();
