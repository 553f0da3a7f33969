#include "graph/name_shape.h"

bool name_shape(std::string_view last_component, std::string *shape) {
  size_t start = 0;
  while (start < last_component.size() &&
         !is_stem_character(last_component[start]))
    ++start;
  if (start == last_component.size()) return false;
  size_t end = start;
  while (end < last_component.size() && is_stem_character(last_component[end]))
    ++end;
  shape->assign(last_component.substr(0, start));
  *shape += '#';
  shape->append(last_component.substr(end));
  return true;
}

uint64_t name_key_hash(std::string_view where, std::string_view key) {
  // FNV-1a over both texts with a separator, then a final mix.
  uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](std::string_view text) {
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  };
  mix(where);
  hash = (hash ^ 0x100) * 0x100000001b3ull;
  mix(key);
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ull;
  return hash ^ (hash >> 32);
}
