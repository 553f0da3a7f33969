// The character-class table every scanner reads: one 16-bit mask of classes
// per byte value, filled once at start-up by fill_char_class_table().
#pragma once
#include <cstdint>

enum char_class : uint16_t {
  cc_end = 0x1,
  cc_blank = 0x2,
  cc_space = 0x4,
  cc_comment = 0x8,
  cc_semicolon = 0x10,
  cc_equals = 0x20,
  cc_colon = 0x40,
  cc_percent = 0x80,
  cc_pipe = 0x100,
  cc_dot = 0x200,
  cc_comma = 0x400,
  cc_name = 0x2000,
  cc_dollar = 0x4000,
  cc_dirsep = 0x8000,
};

extern uint16_t char_class_table[256];

void fill_char_class_table();

inline bool char_is(char c, uint16_t classes) {
  return (char_class_table[static_cast<unsigned char>(c)] & classes) != 0;
}
inline bool is_blank(char c) { return char_is(c, cc_blank); }
inline bool is_space(char c) { return char_is(c, cc_space); }
// End of a word: NUL, blank or tab.
inline bool is_word_end(char c) { return char_is(c, cc_end | cc_blank); }
