// Small text helpers shared by every subsystem: word scanning on blanks,
// concatenation into a shared buffer, and comparisons.
#pragma once
#include <cstddef>

// The buffer every join_texts() call writes into; it only grows.
struct join_buffer_state {
  char *text = nullptr;
  size_t capacity = 0;
};
extern join_buffer_state join_buffer;

// Concatenates `count` texts into one shared buffer, valid until the next call.
const char *join_texts(int count, ...);

// First position that is not a blank or tab.
char *skip_blanks(const char *p);
// First position holding a NUL, blank or tab.
char *word_end(const char *p);
// Start of the next blank-separated word (cursor moves past it), or null.
char *next_word(const char **cursor, size_t *length);
// First occurrence of `c` in [start, end), or null.
char *find_char_in_range(const char *start, const char *end, int c);

// Frees every record of a list linked through its first field.
void free_chain(void *first);

// Orders two `const char *` array elements byte-wise (for qsort).
int compare_texts_for_sort(const void *a, const void *b);
// Compares at most n characters, lowering letters first.
int compare_n_ignoring_case(const char *a, const char *b, size_t n);
// Writes n blanks to standard output.
void print_spaces(unsigned n);
