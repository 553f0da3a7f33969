// The start-up sequence: process-wide tables, switches, directories, then
// reading the makefiles and updating the goals.
#include "driver/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive.h"
#include "driver/build_views.h"
#include "driver/driver_state.h"
#include "driver/makeflags.h"
#include "driver/program_name.h"
#include "driver/remake_makefiles.h"
#include "driver/restart.h"
#include "driver/stdin_makefile.h"
#include "driver/switches.h"
#include "exec/command_line.h"
#include "exec/job.h"
#include "exec/job_tokens.h"
#include "exec/process.h"
#include "exec/recursive_fds.h"
#include "graph/dir_cache.h"
#include "graph/file.h"
#include "graph/goals.h"
#include "graph/implicit_search.h"
#include "graph/rule_store.h"
#include "graph/vpath.h"
#include "load/load.h"
#include "output/messages.h"
#include "output/output.h"
#include "read/read_makefiles.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "support/text.h"
#include "update/update.h"
#include "vars/expand.h"
#include "vars/function.h"
#include "vars/variable.h"

namespace {

// The first argument, possibly rewritten to an absolute path.
struct startup_state {
  char *first_argument = nullptr;
  std::string full_first_argument;
  prereq_link *command_line_goals = nullptr;
};

startup_state start;

void prepare_process(int argc, char **argv) {
  host_install_crash_handler();
  install_allocation_failure_handler();
  fill_char_class_table();
  // A fatal error anywhere ends the run through the driver's clean-up.
  messages.exit_function = finish_and_exit;
  install_interrupt_handlers();
  output_setup();
  static char empty[] = "";
  start.first_argument = argc > 0 && argv[0] ? argv[0] : empty;
  host_set_command_name(start.first_argument);
  messages.program_name = derive_program_name(start.first_argument, host());
}

// MAKELEVEL as a number: 0 when unset, empty or negative.
unsigned make_level_from_variable() {
  variable *level = find_variable("MAKELEVEL", 9);
  if (!level || !level->value[0] || level->value[0] == '-') return 0;
  return static_cast<unsigned>(strtoul(level->value, nullptr, 10));
}

// The update engine asks the file database's searches through its hooks,
// and job control tells the update engine when a recipe is over.
void connect_update_engine() {
  job_hooks.target_finished = finish_target;
  engine_hooks.implicit_rule_search = find_implicit_rule;
  engine_hooks.search_path_find = [](const char *name, file_timestamp *time) {
    return search_vpath(name, time, nullptr, nullptr);
  };
  engine_hooks.in_gpath = search_gpath;
  engine_hooks.search_library = search_library;
}

void read_starting_directory() {
  if (host_current_directory(messages.current_directory)) {
    messages.current_directory_known = true;
    driver.directory_at_start = messages.current_directory;
    driver.directory_at_start_known = true;
  } else {
    error_with_errno("", "getcwd");
    messages.current_directory.clear();
  }
}

void suspend_for_debugger() {
  fprintf(stderr, "%s (pid = %ld)\n", start.first_argument, host_process_id());
  fprintf(stderr, "%s is suspending for 30 seconds...", start.first_argument);
  host_sleep_milliseconds(30000);
  fprintf(stderr, "done sleep(30). Continuing.\n");
}

void make_first_argument_absolute() {
  if (!program_argument_needs_full_path(start.first_argument, host())) return;
  start.full_first_argument = host_full_path(start.first_argument);
  start.first_argument = start.full_first_argument.data();
}

// -C: strip trailing separators (never the first character), then change.
void change_directories() {
  for (unsigned i = 0; i < settings.directories.count; ++i) {
    std::string directory = settings.directories.list[i];
    while (directory.size() > 1 &&
           (directory.back() == '/' ||
            (host().backslash_separates && directory.back() == '\\')))
      directory.pop_back();
    if (!host_change_directory(directory.c_str()))
      fatal_with_errno(directory.c_str());
  }
}

void reread_directory_after_change() {
  if (settings.directories.count == 0) return;
  if (host_current_directory(messages.current_directory)) {
    messages.current_directory_known = true;
  } else {
    error_with_errno("", "getcwd");
    messages.current_directory.clear();
    messages.current_directory_known = false;
  }
}

// ZUVMAKEFLAGS first, then MAKEFLAGS; the first is emptied in between so
// that it does not reach children twice.
void decode_environment_switches(variable_origin emptied_origin) {
  parse_env_switches("ZUVMAKEFLAGS", 12);
  define_variable("ZUVMAKEFLAGS", "", emptied_origin, true);
  parse_env_switches("MAKEFLAGS", 9);
}

// A makefile may set MAKEFLAGS; switches it adds take effect now.
void redecode_switches_after_reading() {
  decode_environment_switches(origin_override);
}

// After each decoding of the switches: -O decides whether this program's
// own messages are held, and which lock the parent passed.
void configure_output_sync() {
  const string_list &lock = settings.sync_mutex;
  output_sync_configure(lock.count ? lock.list[0] : nullptr);
}

// The lock is made before the first child starts, so that every sub-make
// shares it (one made later would leave the earlier sub-makes with locks
// of their own).  Sub-makes find it in MAKEFLAGS and inherit it.
void set_up_output_lock() {
  output_sync_setup();
  const char *name = output_sync_lock_name();
  if (!name) return;
  // Registered descriptors are close-on-exec except for sub-makes, even
  // one inherited from the parent.
  int descriptor = output_sync_lock_descriptor();
  if (descriptor >= 0) add_recursive_fd(descriptor);
  string_list &values = settings.sync_mutex;
  if (values.count > 0 && strcmp(values.list[0], name) == 0) return;
  // The parent's value named no usable lock: this one replaces it.
  driver.own_output_lock = true;
  for (unsigned i = 0; i < values.count; ++i)
    free(const_cast<char *>(values.list[i]));
  values.count = 0;
  string_list_append(&values, xstrdup(name));
}

// --eval texts, each on its own copy, before any makefile is read.
void evaluate_command_line_texts() {
  for (unsigned i = 0; i < settings.eval_strings.count; ++i) {
    std::string text = settings.eval_strings.list[i];
    eval_text(text.data(), nullptr);
  }
}

// True when some makefile was really read (the default names are recorded
// as don't-care even when none exists).
bool any_makefile_read() {
  for (makefile_record *m = makefiles_read; m; m = m->next)
    if (!m->dont_care || host_file_exists(m->name)) return true;
  return false;
}

// The exit status for the combined result of updating the goals;
// `status` is what the earlier phases left.
int exit_status_of(update_result result, int status) {
  if (result == result_question) return 1;
  if (result == result_failed) return 2;
  return status;
}

}  // namespace

int run_make(int argc, char **argv, char **environment) {
  prepare_process(argc, argv);
  remember_for_restart(argc, argv, environment);
  strcache_setup();
  variables_setup();
  file_database_setup();
  directory_cache_setup();
  install_search_paths();
  install_archive_support();
  install_load_support();
  connect_update_engine();
  function_table_setup();
  reader_setup();
  exec_setup();
  job_control_setup();
  // The interrupt path removes the copy of a makefile read from standard
  // input.
  job_hooks.remove_driver_files = [] { remove_stdin_makefile(false); };
  read_starting_directory();
  define_startup_variables();
  import_environment(environment);
  decode_environment_switches(origin_environment);
  configure_output_sync();

  unsigned inherited_timings = settings.timings_files.count;
  parse_switches(argc, argv, false);
  configure_output_sync();
  settle_timings_file(inherited_timings);
  start.command_line_goals =
      enter_command_line_goals(&plain_arguments.goal_list);
  messages.make_level = make_level_from_variable();

  if (settings.suspend_for_debug) suspend_for_debugger();
  if (settings.version) {
    show_version();
    finish_and_exit(0);
  }
  if (settings.debug_level & debug_basic) show_version();

  process_remember_own_program(start.first_argument);
  make_first_argument_absolute();
  job_tokens_client_setup(messages.restart_count > 0);
  define_variable("MAKE_COMMAND", start.first_argument, origin_default, false);
  define_variable("MAKE", "$(MAKE_COMMAND)", origin_default, true);
  define_command_line_variables_text();
  change_directories();
  find_default_shell();
  if (!settings.silent &&
      (settings.directories.count > 0 || messages.make_level > 0))
    settings.print_directory = 1;
  if (settings.no_print_directory) settings.print_directory = 0;
  if (settings.no_builtin_variables) settings.no_builtin_rules = 1;
  reread_directory_after_change();
  open_timings_file();
  define_variable("CURDIR", messages.current_directory.c_str(), origin_makefile,
                  false);
  build_include_path(&settings.include_dirs);
  if (const char *copy = copy_stdin_makefile()) enter_finished_file(copy);
  enter_default_suffixes();
  enter_builtin_suffix_rules();
  define_builtin_variables(shell_settings.default_shell);
  set_export_state(build_makeflags(false, false), export_always);
  define_tool_variables();
  enter_default_file();
  define_variable(".DEFAULT_GOAL", "", origin_makefile, false);
  evaluate_command_line_texts();
  define_eval_flags();
  read_all_makefiles(&settings.makefiles);
  if (shell_settings.shell_not_found) find_default_shell();
  bool had_no_builtin_rules = settings.no_builtin_rules;
  bool had_no_builtin_variables = settings.no_builtin_variables;
  redecode_switches_after_reading();
  configure_output_sync();
  apply_builtin_switches_from_makefiles(had_no_builtin_rules,
                                        had_no_builtin_variables);
  set_up_output_lock();
  job_tokens_master_setup(messages.restart_count > 0);
  build_makeflags(true, false);
  complete_file_database();
  suffix_rules_to_patterns();
  enter_builtin_pattern_rules();
  count_rule_limits();
  build_vpath_lists();
  mark_old_files(&settings.old_files);
  if (messages.restart_count == 0) mark_new_files(&settings.new_files);
  output_release_startup_messages();

  // Asked before the makefile phase, which may empty makefiles_read: a
  // makefile that was read still counts when choosing the goals.
  const bool makefile_found = any_makefile_read();
  // A restart does not return; the copy of standard input stays for it.
  int status = makefiles_read ? remake_makefiles() : 0;
  build_makeflags(true, false);
  files.always_make_effective = settings.always_make;
  // In a restarted run the -W files were not new while the makefiles were
  // updated, so that they could not cause another restart.
  if (messages.restart_count != 0) mark_new_files(&settings.new_files);
  prereq_link *goals =
      choose_goal_list(start.command_line_goals, makefile_found);
  write_graph_if_asked(goals);
  if (settings.debug_level & debug_basic) {
    printf("Updating goal targets....\n");
    fflush(stdout);
  }
  status = exit_status_of(update_goals(goals), status);
  warn_if_clock_skew();
  finish_and_exit(status);
}
