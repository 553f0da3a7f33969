// MAKEFLAGS and MFLAGS: the switches and command-line variables a sub-make
// inherits, composed from the switch table, and the reading of such a text
// back from a variable.
#pragma once
#include <cstddef>
#include <string>

struct variable;

// Defines MFLAGS and MAKEFLAGS from the switches now in effect and returns
// the MAKEFLAGS variable.  Only switches marked swf_makeflags are passed;
// with `for_makefiles`, those marked swf_not_remaking are left out too.
// Flags are always passed; switch arguments (lists and numbers) and the
// command-line variables only with `all`.
variable *build_makeflags(bool all, bool for_makefiles);

// Decodes the switch text held in the variable named by the first `length`
// bytes of `name` (ZUVMAKEFLAGS, MAKEFLAGS).  Switches that may not come
// from the environment are ignored; assignments become command-line
// variables; other plain words are ignored.
void parse_env_switches(const char *name, size_t length);

// Defines -*-command-variables-*- (every command-line variable as it would
// be written on a command line, newest first) and MAKEOVERRIDES, which
// refers to it.  Does nothing when there is no command-line variable.
void define_command_line_variables_text();

// Defines -*-eval-flags-*- as the --eval switches that reproduce every
// --eval text.  Does nothing when --eval was not given.
void define_eval_flags();

// Appends `text` so that it survives one expansion and the splitting of a
// switch text into words: '$' doubled, a backslash before every space, tab
// and backslash.
void append_makeflags_escaped(std::string &out, const char *text);
