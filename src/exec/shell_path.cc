// Commands that need a shell: handed to it as "shell flags command", or
// written to a batch file when the shell is cmd.exe or none was found
// (Windows), and the .ONESHELL form that gives the whole recipe to one
// shell.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exec/command_line.h"
#include "exec/command_line_internal.h"
#include "exec/temp_batch_file.h"
#include "output/debug_print.h"
#include "read/reader_state.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/settings.h"

namespace {

bool is_line_prefix(char c) {
  return c == ' ' || c == '\t' || c == '-' || c == '@' || c == '+';
}

// A newline after an odd number of backslashes continues its line.
bool continues_line(const char *start, const char *newline) {
  size_t backslashes = 0;
  for (const char *b = newline; b > start && b[-1] == '\\'; --b) ++backslashes;
  return backslashes % 2 == 1;
}

// Removes the prefix characters (blank, tab, '-', '@', '+') from the start
// of every line of `text`, in place.
void strip_line_prefixes(char *text) {
  char *out = text;
  bool at_line_start = true;
  for (const char *in = text; *in;) {
    if (at_line_start) {
      while (is_line_prefix(*in)) ++in;
      at_line_start = false;
      continue;
    }
    char c = *in++;
    *out++ = c;
    if (c == '\n' && !continues_line(text, out - 1)) at_line_start = true;
  }
  *out = '\0';
}

void push_flag_words(const char *flags, std::vector<std::string> *words) {
  const char *p = flags;
  while (*p) {
    while (is_blank(*p)) ++p;
    const char *start = p;
    while (*p && !is_blank(*p)) ++p;
    if (p > start) words->emplace_back(start, p);
  }
}

char **shell_flags_and(const char *shell, const char *flags,
                       const std::string &command) {
  std::vector<std::string> words{shell};
  push_flag_words(flags, &words);
  words.push_back(command);
  return make_command_argv(words);
}

char *new_batch_file(bool posix, FILE **stream) {
  char base[32];
  snprintf(base, sizeof base, "make%ld", host_process_id());
  char *name = make_temp_batch_file(base, posix, stream);
  debug_print(debug_jobs, 0, "Creating temporary batch file %s\n", name);
  return name;
}

// .ONESHELL with a shell that takes no script text (cmd.exe): every line
// of the recipe into a batch file, without prefixes and continuations.
char **one_shell_batch_file(const char *text, char **batch_file) {
  FILE *stream;
  *batch_file = new_batch_file(false, &stream);
  fputs("@echo off\n", stream);
  debug_print(debug_jobs, 0, "Batch file contents:\n\t@echo off\n");
  const char *p = text;
  while (*p) {
    while (is_line_prefix(*p)) ++p;
    std::string line;
    for (; *p && *p != '\n'; ++p) {
      if (*p == '\\' && p[1] == '\n') {
        p += 2;
        while (is_blank(*p)) ++p;
        --p;
        continue;
      }
      line += *p;
    }
    if (*p == '\n') ++p;
    fprintf(stream, "%s\n", line.c_str());
    debug_print(debug_jobs, 0, "\t%s", line.c_str());
  }
  debug_print(debug_jobs, 0, "\n");
  fclose(stream);
  return make_command_argv({*batch_file});
}

char **one_shell_argv(char *text, const char *shell, const char *flags,
                      char **batch_file) {
  const shell_conventions &rules = *shell_settings.conventions;
  bool posix_shell =
      is_posix_shell_name(shell) &&
      (rules.posix_shell_only || !shell_settings.shell_not_found);
  if (posix_shell) {
    strip_line_prefixes(text);
    return shell_flags_and(shell, flags, text);
  }
  if (!rules.posix_shell_only && batch_file)
    return one_shell_batch_file(text, batch_file);
  // Any other interpreter gets the recipe text as it stands.
  return shell_flags_and(shell, flags, text);
}

// The command up to the first newline (with `rest`), a backslash-newline
// kept for a POSIX shell and dropped for cmd.exe.
std::string command_text(char *line, char **rest) {
  std::string command;
  for (char *p = line; *p; ++p) {
    if (rest && *p == '\n') {
      *rest = p + 1;
      break;
    }
    if (*p == '\\' && p[1] == '\n') {
      if (shell_settings.unixy) command += "\\\n";
      ++p;
      continue;
    }
    command += *p;
  }
  return command;
}

char **batch_file_argv(const char *shell, const std::string &command,
                       char **batch_file) {
  bool unixy = shell_settings.unixy;
  FILE *stream;
  *batch_file = new_batch_file(unixy, &stream);
  if (!unixy) fputs("@echo off\n", stream);
  fprintf(stream, "%s\n", command.c_str());
  fclose(stream);
  debug_print(debug_jobs, 0, "Batch file contents:%s\n\t%s\n",
              unixy ? "" : "\n\t@echo off", command.c_str());
  if (unixy) return make_command_argv({shell, *batch_file});
  return make_command_argv({*batch_file});
}

}  // namespace

char **shell_command_argv(char *line, char **rest, const char *shell,
                          const char *flags, unsigned line_flags,
                          char **batch_file) {
  // With `rest` a newline is the end of a command, so only blanks are
  // skipped: what follows a newline is the next command's business.
  while (rest ? is_blank(*line) : is_white(*line)) ++line;
  if (*line == '\0') return nullptr;
  if (reader.one_shell) {
    if (rest) *rest = nullptr;
    return one_shell_argv(line, shell, flags, batch_file);
  }
  std::string command = command_text(line, rest);
  if (command.empty()) return nullptr;
  if (settings.just_print && !(line_flags & command_flag_recursive))
    return make_command_argv({""});
  const shell_conventions &rules = *shell_settings.conventions;
  if (!rules.posix_shell_only && batch_file &&
      (shell_settings.shell_not_found || shell_settings.batch_mode_shell))
    return batch_file_argv(shell, command, batch_file);
  return shell_flags_and(shell, flags, command);
}
