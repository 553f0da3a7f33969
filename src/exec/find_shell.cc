// Choosing the shell: the default-shell search at start-up and the check
// made when a makefile or the command line assigns SHELL.
#include <cstring>
#include <string>

#include "exec/command_line.h"
#include "output/debug_print.h"
#include "support/host/host.h"
#include "support/settings.h"
#include "vars/variable.h"

// The process-wide shell state: reset_shell_state fills it at start-up, then find_and_set_shell
// switches unixy and batch_mode_shell together.
shell_state shell_settings;

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares exactly `length` characters with ASCII-only case folding, so both strings must hold at
// least that many.
bool same_ignoring_case(const char *a, const char *b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// "cmd" or "cmd.exe", alone or right after a '/' or '\'.
bool names_cmd(const std::string &candidate) {
  // For example, "C:\Windows\cmd.exe" matches "cmd.exe" after a '\', while "mycmd" fails because
  // 'y' precedes "cmd".
  for (const char *cmd : {"cmd", "cmd.exe"}) {
    size_t n = strlen(cmd);
    if (candidate.size() < n) continue;
    size_t start = candidate.size() - n;
    if (!same_ignoring_case(candidate.c_str() + start, cmd, n)) continue;
    if (start == 0 || candidate[start - 1] == '/' ||
        candidate[start - 1] == '\\')
      return true;
  }
  return false;
}

void set_default_shell(const std::string &path) {
  std::string text = path;
  if (shell_settings.conventions->host->backslash_separates)
    for (char &c : text)
      if (c == '\\') c = '/';
  // Paths longer than 259 characters are cut. strncpy leaves no terminator when the text fills the
  // buffer, hence the explicit '\0'.
  size_t size = sizeof shell_settings.default_shell;
  strncpy(shell_settings.default_shell, text.c_str(), size - 1);
  shell_settings.default_shell[size - 1] = '\0';
}

// The candidate as named, else on each element of the makefile's PATH.
bool search_shell(const std::string &candidate) {
  if (host_file_exists(candidate.c_str())) {
    set_default_shell(candidate);
    debug_print(debug_verbose, 0,
                "find_and_set_shell() setting default_shell = %s\n",
                shell_settings.default_shell);
    return true;
  }
  // PATH comes from the makefile's variables, so a makefile can change where shells are looked
  // for.
  variable *path = find_variable("PATH", 4);
  if (!path) return false;
  const char separator = shell_settings.conventions->host->path_list_separator;
  const char *element = path->value;
  while (true) {
    const char *end = strchr(element, separator);
    size_t length = end ? size_t(end - element) : strlen(element);
    // Empty elements, as in "a::b", are skipped rather than meaning the current directory. With
    // "/bin:/usr/bin" and "sh", "/bin/sh" is tried, then "/usr/bin/sh".
    if (length > 0) {
      std::string tried = std::string(element, length) + "/" + candidate;
      if (host_file_exists(tried.c_str())) {
        set_default_shell(tried);
        debug_print(debug_verbose, 0,
                    "find_and_set_shell() path search set default_shell = %s\n",
                    shell_settings.default_shell);
        return true;
      }
    }
    // The last element has no separator after it, which ends the loop.
    if (!end) return false;
    element = end + 1;
  }
}

}  // namespace

void reset_shell_state(const shell_conventions &conventions) {
  shell_settings.conventions = &conventions;
  shell_settings.default_shell[0] = '\0';
  strncat(shell_settings.default_shell, conventions.host->default_shell,
          sizeof shell_settings.default_shell - 1);
  // Starts as not found, and exactly one of unixy and batch_mode_shell is true.
  shell_settings.shell_not_found = true;
  shell_settings.unixy = conventions.posix_shell_only;
  shell_settings.batch_mode_shell = !shell_settings.unixy;
}

bool find_and_set_shell(const char *name) {
  const shell_conventions &rules = *shell_settings.conventions;
  std::string candidate = name ? name : shell_settings.default_shell;
  bool result;
  // A cmd name is accepted without checking that it exists, and the "sh" test below is skipped.
  if (!rules.posix_shell_only && names_cmd(candidate)) {
    shell_settings.batch_mode_shell = true;
    shell_settings.unixy = false;
    set_default_shell(candidate);
    debug_print(debug_verbose, 0,
                "find_and_set_shell() setting default_shell = %s\n",
                shell_settings.default_shell);
    // A cmd.exe path may well contain "sh" (a user's directory): it stays
    // a batch-mode shell.
    return true;
  }
  // A shell already found is not searched again when no name is given or the name equals the
  // current default.
  if (!shell_settings.shell_not_found &&
      (!name || candidate == shell_settings.default_shell))
    result = true;
  else
    result = search_shell(candidate);
  // Any "sh" or "SH" in the full path, such as "/usr/bin/bash", switches to POSIX style. Nothing
  // here switches back, except naming cmd.
  if (!shell_settings.unixy && result &&
      (strstr(shell_settings.default_shell, "sh") ||
       strstr(shell_settings.default_shell, "SH"))) {
    shell_settings.unixy = true;
    shell_settings.batch_mode_shell = false;
  }
  return result;
}

void find_default_shell() {
  // Only the null-name search sets shell_not_found, and it sets it to the inverse of the result.
  shell_settings.shell_not_found = !find_and_set_shell(nullptr);
}

bool is_posix_shell_name(const char *path) {
  // The base name starts after the last '/' or '\'. For "C:\tools\Bash.EXE" it is "Bash.EXE",
  // which matches "bash" followed by '.'.
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  static const char *const names[] = {"sh",  "bash", "ksh", "rksh",
                                      "zsh", "ash",  "dash"};
  for (const char *shell : names) {
    size_t n = strlen(shell);
    // The length check keeps the comparison inside `base`. "shell" fails for "sh" because 'e'
    // follows it.
    if (strlen(base) >= n && same_ignoring_case(base, shell, n) &&
        (base[n] == '\0' || base[n] == '.'))
      return true;
  }
  return false;
}
