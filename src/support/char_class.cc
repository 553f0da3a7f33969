// The character-class table.  The fill order matters: later steps replace or
// add to what earlier ones set, which fixes the combined masks ('.' is both a
// dot and a name character, a letter is only a name character).
#include "support/char_class.h"

#include <array>

namespace {

using class_table = std::array<uint16_t, 256>;

// Classification by ASCII only, so that the locale never changes how a
// makefile is scanned.
constexpr bool ascii_space(unsigned c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}
constexpr bool ascii_alnum(unsigned c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

constexpr class_table build_table() {
  class_table table{};
  table[0] = cc_end;
  table['='] = cc_equals;
  table['%'] = cc_percent;
  table['|'] = cc_pipe;
  table[','] = cc_comma;
  table['#'] = cc_comment;
  table['$'] = cc_dollar;
  table[':'] = cc_colon;
  table[';'] = cc_semicolon;
  table['-'] = cc_name;
  table['.'] = cc_dot | cc_name;
  table['_'] = cc_name;
  table['/'] = cc_dirsep;
  table['\\'] = cc_dirsep;
  for (unsigned c = 1; c < 256; ++c) {
    if (c == ' ' || c == '\t') table[c] = cc_blank;
    if (ascii_space(c)) table[c] |= cc_space;
    if (ascii_alnum(c)) table[c] = cc_name;
  }
  return table;
}

constexpr class_table filled_table = build_table();

}  // namespace

// Initialised with its final contents, so that code running before start-up
// fills it (static constructors, unit tests) already scans correctly.
#define ZUV_4(i) \
  filled_table[i], filled_table[i + 1], filled_table[i + 2], filled_table[i + 3]
#define ZUV_16(i) ZUV_4(i), ZUV_4(i + 4), ZUV_4(i + 8), ZUV_4(i + 12)
#define ZUV_64(i) ZUV_16(i), ZUV_16(i + 16), ZUV_16(i + 32), ZUV_16(i + 48)
uint16_t char_class_table[256] = {ZUV_64(0), ZUV_64(64), ZUV_64(128),
                                  ZUV_64(192)};
#undef ZUV_64
#undef ZUV_16
#undef ZUV_4

void fill_char_class_table() {
  for (unsigned c = 0; c < 256; ++c) char_class_table[c] = filled_table[c];
}
