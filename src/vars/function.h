// The function table: recognising «$(name arguments)» during expansion,
// splitting and counting the arguments, and calling the handler.  Built-in
// functions and functions added by loaded objects share the table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "output/location.h"

// A built-in handler appends its result at `o` in the expansion buffer and
// returns the new end; `arguments` is null-terminated.
using builtin_function_handler = char *(*)(char *o, char **arguments,
                                           const char *name);
// A handler added by a loaded object returns a heap text (freed by the
// program) or null.
using added_function_handler = char *(*)(const char *name,
                                         unsigned int argument_count,
                                         char **arguments);

union function_handler {
  builtin_function_handler builtin;  // allocates_result clear
  added_function_handler added;      // allocates_result set
};

struct function_entry {
  function_handler handler;  // null: "unimplemented on this platform"
  const char *name;
  uint8_t name_length;
  uint8_t min_args;
  uint8_t max_args;  // 0: no limit
  unsigned expand_args : 1;
  unsigned allocates_result : 1;
};

// Flag bit of add_function: pass the arguments unexpanded.
constexpr unsigned function_no_expand = 1;

// Creates the table and loads the built-in entries; installs the plain
// wildcard expansion when no other is installed.
void function_table_setup();
// The entry whose name begins `text` and is followed by whitespace or the
// end of the text, or null.
const function_entry *find_function(const char *text);
// Called by the expansion engine at "$(" / "${" with *cursor on the opening
// character.  When a function is called: its result is written at *o, *o
// advances, *cursor is left on the closing character, and the result is true.
bool try_function_call(char **o, const char **cursor);
// Checks the argument count and calls the handler.
char *invoke_function(char *o, int argument_count, char **arguments,
                      const function_entry *entry);
// Adds (or replaces) a function for a loaded object; invalid input is fatal
// at `where`.  The name is kept by reference.
void add_function(const makefile_location *where, const char *name,
                  unsigned min_args, unsigned max_args, unsigned flags,
                  added_function_handler handler);
