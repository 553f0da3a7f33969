// Handlers of the built-in functions, one file per family; the table in
// builtin_functions.cc refers to them.  Each appends its result at `o` in
// the expansion buffer and returns the new end; `arguments` is
// null-terminated.  Shared handlers tell their functions apart by `name`.
#pragma once

// text_functions.cc
char *func_subst(char *o, char **arguments, const char *name);
char *func_patsubst(char *o, char **arguments, const char *name);
char *func_strip(char *o, char **arguments, const char *name);
char *func_findstring(char *o, char **arguments, const char *name);
char *func_sort(char *o, char **arguments, const char *name);

// filter_functions.cc: filter and filter-out.
char *func_filter(char *o, char **arguments, const char *name);

// word_functions.cc
char *func_word(char *o, char **arguments, const char *name);
char *func_wordlist(char *o, char **arguments, const char *name);
char *func_words(char *o, char **arguments, const char *name);
char *func_firstword(char *o, char **arguments, const char *name);
char *func_lastword(char *o, char **arguments, const char *name);
char *func_join(char *o, char **arguments, const char *name);

// file_name_functions.cc
char *func_dir_basename(char *o, char **arguments, const char *name);
char *func_notdir_suffix(char *o, char **arguments, const char *name);
char *func_addprefix_addsuffix(char *o, char **arguments, const char *name);
char *func_abspath(char *o, char **arguments, const char *name);
char *func_realpath(char *o, char **arguments, const char *name);
char *func_wildcard(char *o, char **arguments, const char *name);

// conditional_functions.cc
char *func_if(char *o, char **arguments, const char *name);
char *func_or(char *o, char **arguments, const char *name);
char *func_and(char *o, char **arguments, const char *name);

// variable_functions.cc
char *func_foreach(char *o, char **arguments, const char *name);
char *func_call(char *o, char **arguments, const char *name);
char *func_value(char *o, char **arguments, const char *name);
char *func_eval(char *o, char **arguments, const char *name);
char *func_origin(char *o, char **arguments, const char *name);
char *func_flavor(char *o, char **arguments, const char *name);

// shell_function.cc
char *func_shell(char *o, char **arguments, const char *name);

// file_function.cc
char *func_file(char *o, char **arguments, const char *name);

// message_functions.cc: info, warning and error.
char *func_error(char *o, char **arguments, const char *name);
