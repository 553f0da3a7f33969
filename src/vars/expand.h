// The expansion engine: turns text holding variable references, substitution
// references, computed names and function calls into plain text.
//
// All expansion writes into one shared, growing buffer.  An output position
// ("o") is a pointer into it; every call that may grow the buffer returns
// the new position, because growing may move it.  Never keep a position
// across a call that may expand.
#pragma once
#include <cstddef>

#include "output/location.h"

struct expansion_source;
struct file;
struct variable;

// The expansion engine's process-wide state.
struct expansion_state {
  char *buffer = nullptr;  // null until first use
  size_t buffer_size = 0;
  // The location warnings during expansion refer to (the makefile line
  // being read, or the recipe being expanded); may be null.
  const makefile_location *current_location = nullptr;
  // Fatal errors during expansion are reported at *error_location.  It
  // designates current_location, or the defined_at of the variable being
  // expanded when that has a file name.
  const makefile_location **error_location = &current_location;
  // The text being expanded (expand_source.h); null outside expansion.
  expansion_source *source = nullptr;

  // No location, errors reported at current_location; the buffer is kept.
  void reset() {
    current_location = nullptr;
    error_location = &current_location;
    source = nullptr;
  }
};
extern expansion_state expansion;

// Start of the buffer, allocating it (200 bytes, empty) on first use.
char *buffer_start();
// Copies `count` bytes to `o` (no terminator); returns o + count.
char *buffer_append(char *o, const char *bytes, size_t count);
// Sets the shared buffer aside and installs a fresh 200-byte one.
void buffer_install_fresh(char **saved, size_t *saved_size);
// Frees the current buffer and reinstates the one set aside.
void buffer_restore(char *saved, size_t saved_size);
// Reinstates the buffer set aside and hands the current one to the caller,
// who frees it.
char *buffer_take_and_restore(char *saved, size_t saved_size);
// Writes a NUL at `o` (growing the buffer if needed); returns the position
// of the NUL, which may differ from `o` if the buffer moved.
char *buffer_terminate(char *o);

// Expands `length` bytes of `text` (negative: up to its NUL) at `o` (null: at
// the buffer start).  Returns the start of this expansion, NUL-terminated.
char *expand_into(char *o, const char *text, long length);
// The expansion of `text`, inside the shared buffer until the next expansion.
char *expand(const char *text);
// expand() in the variable scope of `f` (null: the current scope).
char *expand_for_file(const char *text, file *f);
// The expansion as a heap text the caller frees; the shared buffer is left
// as it was.
char *expand_to_new(const char *text, file *f);
// Heap text: the expansion of [start, end); end null means to the end of
// the text.
char *expand_range(const char *start, const char *end);
// Heap text: the value of `v` expanded (append chains joined, self-reference
// detected), in the scope of `f` when given.
char *expand_variable_value(variable *v, file *f);
// Writes the value of the variable named by [name, name + length) at `o`.
char *emit_variable_reference(char *o, const char *name, size_t length);
