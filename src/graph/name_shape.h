// The shape of a file name: its last component with the first run of
// "stem characters" (letters, digits, '_', '+', '-') replaced by '#', so
// that «f12.c», «f7.c» and «main.c» share the shape «#.c» and «RCS/x,v»
// has «#,v».  Implicit search uses shapes to know, without looking at each
// name, that no file of a given form exists in a directory.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Looked up in a table: names are scanned for their stem run several times
// each (the file table, every listed directory, the implicit-search memo).
inline constexpr std::array<bool, 256> stem_characters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
  return table;
}();

inline bool is_stem_character(char c) {
  return stem_characters[static_cast<unsigned char>(c)];
}

// Writes the shape of `last_component` into `shape`; false (shape
// unchanged) when it holds no stem character.
bool name_shape(std::string_view last_component, std::string *shape);

// The key that every name starting with `leading` has (its first two
// characters at most).
inline std::string leading_key(std::string_view leading) {
  return '\1' + std::string(leading.substr(0, 2));
}

// The hash an index keeps for a key text in a place: FNV-1a over the place,
// a separator and the key, then a final mix.  The state after the place is
// kept, so that the keys of one name are hashed without hashing its
// directory again, and a key in parts without joining them.
class name_key_hasher {
 public:
  explicit name_key_hasher(std::string_view where) {
    mix(where);
    state_ = (state_ ^ 0x100) * 0x100000001b3ull;
  }
  uint64_t key(std::string_view a, std::string_view b = {},
               std::string_view c = {}) const {
    name_key_hasher copy = *this;
    copy.mix(a);
    copy.mix(b);
    copy.mix(c);
    uint64_t hash = copy.state_;
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    return hash ^ (hash >> 32);
  }

 private:
  void mix(std::string_view text) {
    for (unsigned char c : text) state_ = (state_ ^ c) * 0x100000001b3ull;
  }
  uint64_t state_ = 0xcbf29ce484222325ull;
};

inline uint64_t name_key_hash(std::string_view where, std::string_view key) {
  return name_key_hasher(where).key(key);
}

// Where the first run of stem characters of `last_component` lies:
// [*start, *end); false when it has none.
bool shape_run(std::string_view last_component, size_t *start, size_t *end);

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
  name_key_hasher hasher(where);
  size_t start, end;
  if (shape_run(last_component, &start, &end))
    add(hasher.key(last_component.substr(0, start), "#",
                   last_component.substr(end)));
  for (size_t n = 1; n <= 2 && n <= last_component.size(); ++n)
    add(hasher.key("\1", last_component.substr(0, n)));
}
