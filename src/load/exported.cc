// The five functions loaded objects call back into; the program exports
// these and nothing else.  Part of the program itself rather than of the
// library, so the linker always keeps them.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "load/yvo.h"
#include "output/location.h"
#include "read/read_makefiles.h"
#include "support/memory.h"
#include "vars/expand.h"
#include "vars/function.h"

static_assert(sizeof(yvo_location) == sizeof(makefile_location) &&
                  offsetof(yvo_location, line) ==
                      offsetof(makefile_location, line_number),
              "the public location record must match the program's own");

void yvo_add_function(const char *name, yvo_function handler,
                      unsigned int min_args, unsigned int max_args,
                      unsigned int flags) {
  add_function(expansion.current_location, name, min_args, max_args, flags,
               handler);
}

char *yvo_alloc(unsigned int size) {
  return static_cast<char *>(xmalloc(size));
}

void yvo_free(char *memory) { free(memory); }

void yvo_eval(const char *text, const yvo_location *where) {
  // Evaluation works on its own copy, which it may change.
  char *copy = xstrdup(text);
  eval_text(copy, where ? reinterpret_cast<const makefile_location *>(where)
                        : expansion.current_location);
  free(copy);
}

char *yvo_expand(const char *text) { return expand_to_new(text, nullptr); }
