// Running a child's lines: each expanded recipe line may hold several
// commands (a newline inside it ends one); each command is echoed and run
// as one process, or skipped under -n, -t and -q, and the child moves on
// until a process runs or the recipe is over.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exec/command_line.h"
#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/job_tokens.h"
#include "exec/process.h"
#include "graph/file.h"
#include "output/messages.h"
#include "output/output.h"
#include "support/file_system_changes.h"
#include "support/host/host.h"
#include "support/settings.h"
#include "vars/variable.h"

namespace {

// Continued lines of the recipe keep the recipe-prefix character that
// began them in the makefile; it is no part of the command.
void drop_prefix_after_newlines(char *line, char prefix) {
  char *out = line;
  for (const char *in = line; *in; ++in) {
    *out++ = *in;
    if (*in == '\n' && in[1] == prefix) ++in;
  }
  *out = '\0';
}

// Takes the next expanded line that holds something; false when none is
// left.
bool advance_line(child *c) {
  while (c->line_index < c->line_count) {
    unsigned index = c->line_index++;
    char *line = c->expanded_lines[index];
    if (!line || !*line) continue;
    char prefix = c->file->recipe->recipe_prefix;
    drop_prefix_after_newlines(line, prefix ? prefix : '\t');
    c->current_line = line;
    return true;
  }
  c->current_line = nullptr;
  return false;
}

// The flags of the command at c->current_line: those of its recipe line
// and of the file, and the prefixes the expansion produced.  The prefix
// characters are skipped.
unsigned command_flags(child *c) {
  commands *recipe = c->file->recipe;
  unsigned index = c->line_index - 1;
  unsigned flags = recipe->line_flags[index] | c->file->recipe_flags;
  c->ignore_errors = (flags & line_ignore_errors) != 0;
  char *p = c->current_line;
  for (;; ++p) {
    if (*p == '+') {
      flags |= line_recursive;
      recipe->line_flags[index] |= line_recursive;
      recipe->any_recursive = true;
    } else if (*p == '-') {
      flags |= line_ignore_errors;
      c->ignore_errors = 1;
    } else if (*p == '@') {
      flags |= line_silent;
    } else if (*p != ' ' && *p != '\t') {
      break;
    }
  }
  c->current_line = p;
  return flags;
}

// A batch file written for a command that is then not run.
void drop_batch_file(child *c) {
  if (!c->batch_file) return;
  remove(c->batch_file);
  free(c->batch_file);
  c->batch_file = nullptr;
}

// A program named «//server/share/prog» is a network path where '\'
// separates; the system takes it only with backslashes.
void convert_network_program_name(char **argv) {
  char *name = argv[0];
  if (!host().backslash_separates || name[0] != '/' || name[1] != '/') return;
  for (char *p = name; *p; ++p)
    if (*p == '/') *p = '\\';
}

// Whether this command's output is held: under -O, except for sub-makes
// under modes line and target (they hold their own jobs' output, and a
// record that held something writes it out first).  Messages about the
// command go where its output goes.
void choose_output(child *c, bool recursive) {
  int mode = output_sync_mode();
  bool hold = mode != output_sync_none && !c->output.cannot_hold &&
              (mode == output_sync_recurse || !recursive);
  if (!hold && c->output.buffered) output_copy_out(&c->output);
  c->output.buffered = hold;
  current_output = &c->output;
}

// Starts the process of one command; false when it could not be started.
bool run_command(child *c, char **argv) {
  output_prepare();
  fflush(stdout);
  fflush(stderr);
  c->targets_removed = 0;
  if (!c->environment) c->environment = child_environment(c->file);
  convert_network_program_name(argv);
  sync_process_path();
  bool held = c->output.buffered && c->output.out_fd >= 0;
  bool recursive = (c->line_flags & line_recursive) != 0;
  if (recursive) job_tokens_hand_out();
  c->process = process_easy(argv, c->environment, held ? c->output.out_fd : -1,
                            held ? c->output.err_fd : -1, recursive);
  if (!c->process) {
    int reason = errno;
    fprintf(stderr, "process_easy() failed to launch process (e=%ld)\n",
            static_cast<long>(reason));
    int count = 0;
    for (char **word = argv; *word; ++word, ++count)
      fprintf(stderr, "%s ", *word);
    fprintf(stderr, "\nCounted %d args in failed launch\n", count);
    return false;
  }
  c->pid = process_id(c->process);
  ++jobs.recent_job_starts;
  file_set_command_state(c->file, state_running);
  return true;
}

}  // namespace

line_outcome start_next_line(child *c) {
  while (true) {
    if (!c->current_line && !advance_line(c)) {
      file_set_command_state(c->file, state_running);
      c->file->update_result = result_success;
      return recipe_over;
    }
    unsigned flags = command_flags(c);
    char *command = c->current_line;
    char *rest = nullptr;
    char **argv =
        build_command_argv(command, &rest, c->file, flags, &c->batch_file);
    // The next command of this line starts after the newline that ended
    // this one; the newline itself ends this command's text for the echo.
    if (rest && rest > command && rest[-1] == '\n') rest[-1] = '\0';
    c->current_line = rest && *rest ? rest : nullptr;
    c->line_flags = flags;
    bool recursive = (flags & line_recursive) != 0;

    if (argv && settings.question && !recursive) {
      free_command_argv(argv);
      drop_batch_file(c);
      c->file->update_result = result_question;
      return recipe_over;
    }
    if (!argv || (settings.touch && !recursive)) {
      // Nothing to run (an empty command, or -t touches the file instead).
      free_command_argv(argv);
      drop_batch_file(c);
      continue;
    }
    choose_output(c, recursive);
    if (settings.just_print || settings.trace ||
        (!(flags & line_silent) && !settings.silent))
      message(false, "%s", command);
    ++jobs.recipes_started;
    note_file_system_change();

    // A command that does nothing, and under -n every line that is not
    // recursive, is echoed only; the child goes on with the next one.
    if (is_noop_command(argv) || (settings.just_print && !recursive)) {
      free_command_argv(argv);
      drop_batch_file(c);
      continue;
    }
    bool started = run_command(c, argv);
    free_command_argv(argv);
    current_output = nullptr;
    if (started) return line_started;
    drop_batch_file(c);
    c->file->update_result = result_failed;
    return recipe_over;
  }
}
