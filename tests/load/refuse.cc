// A loadable object written in C++: adds the function that $(NAME),
// $(MIN) and $(MAX) describe, so every refusal of a name or count can be
// seen.
#include <cstdlib>

#include "yvo.h"

namespace {

char *unused(const char *, unsigned int, char **) { return nullptr; }

unsigned number(const char *text) {
  char *value = yvo_expand(text);
  unsigned n = static_cast<unsigned>(strtoul(value, nullptr, 10));
  yvo_free(value);
  return n;
}

}  // namespace

extern "C" int refuse_yvo_setup(const yvo_location *) {
  // The name is kept by reference, so it is never freed.
  char *name = yvo_expand("$(NAME)");
  yvo_add_function(name, unused, number("$(MIN)"), number("$(MAX)"), 0);
  return 1;
}
