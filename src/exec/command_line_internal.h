// Pieces shared by the files that turn command lines into argument
// vectors; not for use outside src/exec.
#pragma once
#include <string>
#include <vector>

// The characters that force a shell and the commands only a shell knows,
// for the kind of shell in use.
struct shell_words {
  const char *special;
  const char *const *builtins;  // null-terminated
};

// The sets for a POSIX-style shell (`unixy`) or for cmd.exe.
const shell_words &shell_words_for(bool unixy);
// The special characters of a POSIX shell, whatever the shell in use.
extern const char posix_special_characters[];
// `word` is in the built-in list: exactly, or ignoring case when `fold`.
bool is_shell_builtin(const shell_words &words, const std::string &word,
                      bool fold);

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
// Blank, tab, newline, carriage return, vertical tab, form feed.
inline bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A vector in the layout free_command_argv expects.
char **make_command_argv(const std::vector<std::string> &words);

// The fast path: splits the command at the start of `line` into `words`
// the way the shell would, without running one.  False when the line needs
// a real shell.  With `rest`, a newline ends the command and *rest is set
// just after it.
bool split_directly(char *line, char **rest, bool unixy, bool one_shell,
                    std::vector<std::string> *words);

// The shell path: the command handed to `shell` with `flags`, or to a batch
// file.  Same contract as split_command_line.
char **shell_command_argv(char *line, char **rest, const char *shell,
                          const char *flags, unsigned line_flags,
                          char **batch_file);
