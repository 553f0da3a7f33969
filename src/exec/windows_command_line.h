// The conventions by which a Windows program is started: its command line
// quoted so that the C run-time splits it back into the same arguments, the
// sorted environment block, the order in which a program name is tried
// with extensions, and the interpreter named by a "#!" first line.  Pure
// functions of their inputs, so they are tested on every host; the
// Windows process layer uses them.
#pragma once
#include <cstddef>
#include <string>

// One argument as it appears on a command line: in double quotes when it
// is empty or holds a blank or tab; n backslashes before a double quote
// become 2n+1 backslashes and the quote; inside quotes, n backslashes at the
// end become 2n.
std::string quote_windows_argument(const char *argument);

// The command line for `argv`: the quoted arguments separated by single
// blanks.  With an `interpreter`, the line begins with the interpreter, a
// blank and `script_path`, and argv[0] is left out.
std::string windows_command_line(char *const *argv, const char *interpreter,
                                 const char *script_path);

// The environment block: the "name=value" entries sorted ignoring case,
// each ending with a NUL, and one more NUL at the end.
std::string windows_environment_block(char *const *environment);

// The extensions tried, in order, when looking for a program: ".exe",
// ".cmd", ".bat", "" and ".com".
extern const char *const windows_program_extensions[];
constexpr size_t windows_program_extension_count = 5;

// Tries `name` with each extension in order; `lookup` answers whether a
// candidate exists and gives its full path.  True with *full_path set for
// the first that is found.
bool find_windows_program(const char *name,
                          bool (*lookup)(const std::string &candidate,
                                         std::string *full_path, void *context),
                          void *context, std::string *full_path);

// The interpreter of a script from its first bytes: after "#!", the first
// line's text after its last '/', or everything after "#!" when it has no
// '/'.  Empty when the bytes do not begin with "#!".
std::string script_interpreter(const char *bytes, size_t length);

// True for a name of at least 5 characters ending in ".bat" or ".cmd" (any
// case).
bool is_windows_batch_name(const std::string &name);

// The text of the first entry of `environment` that begins with "PATH=" or
// "Path=" (after those five characters), or null.
const char *windows_search_path(char *const *environment);
