// Handlers of the built-in functions, one file per family; the table in
// builtin_functions.cc refers to them.
#pragma once

// info, warning and error: told apart by the first character of `name`.
char *func_error(char *o, char **arguments, const char *name);
