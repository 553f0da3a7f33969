// The word lists that decide whether a command needs a shell.
#include <cstring>

#include "exec/command_line_internal.h"

const char posix_special_characters[] = "#;\"*?[]&|<>(){}$`^";

namespace {

const char *const posix_builtins[] = {
    "cd",    "eval",  "exec",     "exit",   "login", "logout",   "set",
    "umask", "wait",  "while",    "for",    "case",  "if",       ":",
    ".",     "break", "continue", "export", "read",  "readonly", "shift",
    "times", "trap",  "switch",   "test",   nullptr};

// "if" appears twice, as it always has in this list.
const char *const cmd_builtins[] = {
    "assoc",    "break",    "call",  "cd",    "chcp",   "chdir", "cls",
    "color",    "copy",     "ctty",  "date",  "del",    "dir",   "echo",
    "echo.",    "endlocal", "erase", "exit",  "for",    "ftype", "goto",
    "if",       "if",       "md",    "mkdir", "move",   "path",  "pause",
    "prompt",   "rd",       "rem",   "ren",   "rename", "rmdir", "set",
    "setlocal", "shift",    "time",  "title", "type",   "ver",   "verify",
    "vol",      ":",        nullptr};

const shell_words posix_words = {posix_special_characters, posix_builtins};
const shell_words cmd_words = {"|&<>", cmd_builtins};

bool same_ignoring_case(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

const shell_words &shell_words_for(bool unixy) {
  return unixy ? posix_words : cmd_words;
}

bool is_shell_builtin(const shell_words &words, const std::string &word,
                      bool fold) {
  // Asked for the first word of every command: most names differ from it
  // at their first character, and strcmp stops at the first difference,
  // where comparing with the std::string would measure every name first.
  const char *text = word.c_str();
  for (const char *const *name = words.builtins; *name; ++name) {
    if (fold ? same_ignoring_case(text, *name)
             : **name == *text && strcmp(text, *name) == 0)
      return true;
  }
  return false;
}
