/*
 * Shapes a last component by replacing its first run of stem characters with '#', keeping the text
 * on both sides of it.
 */
#include "graph/name_shape.h"

bool shape_run(std::string_view last_component, size_t *start, size_t *end) {
  size_t at = 0;
  while (at < last_component.size() && !is_stem_character(last_component[at]))
    ++at;
  if (at == last_component.size()) return false;
  *start = at;
  while (at < last_component.size() && is_stem_character(last_component[at]))
    ++at;
  *end = at;
  return true;
}

bool name_shape(std::string_view last_component, std::string *shape) {
  size_t start, end;
  // For «f12.c» the run is [0, 3), so the shape is «#.c».
  if (!shape_run(last_component, &start, &end)) return false;
  shape->assign(last_component.substr(0, start));
  *shape += '#';
  shape->append(last_component.substr(end));
  return true;
}
