// The switch table: every switch, its setting and how it travels to
// sub-makes.  Its order is the order of the composed MAKEFLAGS text.
#include "driver/switches.h"
#include "support/memory.h"

namespace {

// The constants below are what no_arg_value and default_value point at, so each has the type of
// the setting it feeds: int for flags, unsigned for -j, double for -l and const char * for
// list-valued switches. zero_flag is the default of both -k and -S, which share
// settings.keep_going.
const int zero_flag = 0;
// A bare -j stores this 0 into settings.job_slots, which the usage text describes as infinite
// jobs.
const unsigned unlimited_jobs = 0;
const unsigned one_job = 1;
// Both the no-argument value and the default of -l, so a bare -l sets max_load to -1.
const double no_load_limit = -1;
// A bare -O appends "target", which decode_output_sync maps to mode 2 of none, line, target and
// recurse.
const char *const sync_by_target = "target";
// A bare --debug appends "basic"; decode_debug_flags reads only the first letter, 'b', which gives
// debug_basic.
const char *const basic_debugging = "basic";
// A bare --graph appends "-", meaning standard output as the usage text says.
const char *const standard_output = "-";

constexpr unsigned env_and_passed = swf_environment | swf_makeflags;
// Used by -n, -q and -t, so they are not passed on while makefiles are remade.
constexpr unsigned not_remaking = env_and_passed | swf_not_remaking;

}  // namespace

// Entries with codes below 128 become short letters in this order, and each long_name becomes a
// long option. -h, -C, -f, -o, -W, --graph and --stdin-copy have flags 0, so apply_switch ignores
// them when they come from the environment. -k and -S both write settings.keep_going, so the later
// one in a vector wins.
const switch_record switch_table[] = {
    {'b', sw_ignore, nullptr, 0, nullptr, nullptr, nullptr},
    {'B', sw_flag, &settings.always_make, env_and_passed, nullptr, nullptr,
     "always-make"},
    {'d', sw_flag, &settings.debug_all, env_and_passed, nullptr, nullptr,
     nullptr},
    {'D', sw_flag, &settings.suspend_for_debug, env_and_passed, nullptr,
     nullptr, "suspend-for-debug"},
    {'e', sw_flag, &settings.environment_overrides, env_and_passed, nullptr,
     nullptr, "environment-overrides"},
    {'h', sw_flag, &settings.help, 0, nullptr, nullptr, "help"},
    {'i', sw_flag, &settings.ignore_all_errors, env_and_passed, nullptr,
     nullptr, "ignore-errors"},
    {'k', sw_flag, &settings.keep_going, env_and_passed, nullptr, &zero_flag,
     "keep-going"},
    {'L', sw_flag, &settings.check_symlink_times, env_and_passed, nullptr,
     nullptr, "check-symlink-times"},
    {'m', sw_ignore, nullptr, 0, nullptr, nullptr, nullptr},
    {'n', sw_flag, &settings.just_print, not_remaking, nullptr, nullptr,
     "just-print"},
    {'p', sw_flag, &settings.print_data_base, env_and_passed, nullptr, nullptr,
     "print-data-base"},
    {'q', sw_flag, &settings.question, not_remaking, nullptr, nullptr,
     "question"},
    {'r', sw_flag, &settings.no_builtin_rules, env_and_passed, nullptr, nullptr,
     "no-builtin-rules"},
    {'R', sw_flag, &settings.no_builtin_variables, env_and_passed, nullptr,
     nullptr, "no-builtin-variables"},
    {'s', sw_flag, &settings.silent, env_and_passed, nullptr, nullptr,
     "silent"},
    {'S', sw_flag_off, &settings.keep_going, env_and_passed, nullptr,
     &zero_flag, "no-keep-going"},
    {'t', sw_flag, &settings.touch, not_remaking, nullptr, nullptr, "touch"},
    {'v', sw_flag, &settings.version, env_and_passed, nullptr, nullptr,
     "version"},
    {'w', sw_flag, &settings.print_directory, env_and_passed, nullptr, nullptr,
     "print-directory"},
    {'C', sw_filename, &settings.directories, 0, nullptr, nullptr, "directory"},
    {'f', sw_filename, &settings.makefiles, 0, nullptr, nullptr, "file"},
    {'I', sw_filename, &settings.include_dirs, env_and_passed, nullptr, nullptr,
     "include-dir"},
    {'j', sw_positive_int, &settings.job_slots, env_and_passed, &unlimited_jobs,
     &one_job, "jobs"},
    {'l', sw_floating, &settings.max_load, env_and_passed, &no_load_limit,
     &no_load_limit, "load-average"},
    {'o', sw_filename, &settings.old_files, 0, nullptr, nullptr, "old-file"},
    {'O', sw_string, &settings.output_sync_types, env_and_passed,
     &sync_by_target, nullptr, "output-sync"},
    {'W', sw_filename, &settings.new_files, 0, nullptr, nullptr, "what-if"},
    {code_debug, sw_string, &settings.debug_flags, env_and_passed,
     &basic_debugging, nullptr, "debug"},
    {code_jobserver_fds, sw_string, &settings.jobserver_fds, env_and_passed,
     nullptr, nullptr, "jobserver-fds"},
    {code_jobserver_auth, sw_string, &settings.jobserver_auth, env_and_passed,
     nullptr, nullptr, "jobserver-auth"},
    {code_trace, sw_flag, &settings.trace, env_and_passed, nullptr, nullptr,
     "trace"},
    {code_no_print_directory, sw_flag, &settings.no_print_directory,
     env_and_passed, nullptr, nullptr, "no-print-directory"},
    {code_warn_undefined_variables, sw_flag, &settings.warn_undefined_variables,
     env_and_passed, nullptr, nullptr, "warn-undefined-variables"},
    {code_eval, sw_string, &settings.eval_strings, swf_environment, nullptr,
     nullptr, "eval"},
    {code_sync_mutex, sw_string, &settings.sync_mutex, env_and_passed, nullptr,
     nullptr, "sync-mutex"},
    // Only the invocation asked for the picture draws it.
    {code_graph, sw_string, &settings.graph_files, 0, &standard_output, nullptr,
     "graph"},
    // Sub-makes get the file's full name and add their jobs to it.
    {code_timings, sw_filename, &settings.timings_files, env_and_passed,
     nullptr, nullptr, "timings"},
    // Added by a restart when a makefile came from standard input: the
    // temporary copy stands for "-f -" and is removed when the run ends.
    // Never taken from MAKEFLAGS nor passed on, so a sub-make cannot
    // remove it.
    {code_stdin_copy, sw_string, &settings.stdin_copy, 0, nullptr, nullptr,
     "stdin-copy"},
};
// Derived from the array size, so adding an entry needs no other change here.
const size_t switch_table_count = sizeof switch_table / sizeof switch_table[0];

// Each alias reuses its target's code, so find_switch must find that code. build_tables looks it
// up to give the alias the same argument kind: --max-load, for example, takes an optional argument
// like -l.
const switch_alias switch_aliases[] = {
    {"quiet", 's'},      {"stop", 'S'},       {"new-file", 'W'},
    {"assume-new", 'W'}, {"assume-old", 'o'}, {"max-load", 'l'},
    {"dry-run", 'n'},    {"recon", 'n'},      {"makefile", 'f'},
};
const size_t switch_alias_count =
    sizeof switch_aliases / sizeof switch_aliases[0];

// A linear search; each code appears once in the table, so the first match is the only one.
const switch_record *find_switch(int32_t code) {
  for (size_t i = 0; i < switch_table_count; ++i)
    if (switch_table[i].code == code) return &switch_table[i];
  // Null for any code not in the table, such as the 1 and '?' that parse_switches handles before
  // calling here.
  return nullptr;
}
