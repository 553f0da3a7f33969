// The shape of a file name: its last component with the first run of
// "stem characters" (letters, digits, '_', '+', '-') replaced by '#', so
// that «f12.c», «f7.c» and «main.c» share the shape «#.c» and «RCS/x,v»
// has «#,v».  Implicit search uses shapes to know, without looking at each
// name, that no file of a given form exists in a directory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline bool is_stem_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
}

// Writes the shape of `last_component` into `shape`; false (shape
// unchanged) when it holds no stem character.
bool name_shape(std::string_view last_component, std::string *shape);

// The key that every name starting with `leading` has (its first two
// characters at most).
inline std::string leading_key(std::string_view leading) {
  return '\1' + std::string(leading.substr(0, 2));
}

// The hash an index keeps for a key text in a place.
uint64_t name_key_hash(std::string_view where, std::string_view key);

// The keys under which a name is indexed, as 64-bit hashes of `where`
// (the directory, or nothing) and the key text: the shape of its last
// component, and its first one and first two characters behind a '\1'
// («\1s», «\1s.»), which answer "does any name start with «s.»?" for names
// such as «s.f12.c» whose stem run does not come first.  Two keys may share
// a hash; an index then says "maybe" where it could have said "no", which
// only costs a search.
template <typename adder>
void for_each_name_key(std::string_view where, std::string_view last_component,
                       adder add) {
  std::string shape;
  if (name_shape(last_component, &shape)) add(name_key_hash(where, shape));
  for (size_t n = 1; n <= 2 && n <= last_component.size(); ++n)
    add(name_key_hash(where, leading_key(last_component.substr(0, n))));
}
