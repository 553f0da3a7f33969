// The built-in function table.  An entry whose handler is still null is
// recognised as a function but stops with "unimplemented on this platform".
#include "vars/builtin_handlers.h"
#include "vars/builtin_table.h"

namespace {

constexpr function_entry entry(const char *name, uint8_t length, uint8_t min_args,
                               uint8_t max_args, bool expand_args,
                               builtin_function_handler handler) {
  function_entry e{};
  e.handler.builtin = handler;
  e.name = name;
  e.name_length = length;
  e.min_args = min_args;
  e.max_args = max_args;
  e.expand_args = expand_args;
  e.allocates_result = false;
  return e;
}

#define FUNCTION(name, min, max, expanded, handler) \
  entry(name, sizeof(name) - 1, min, max, expanded, handler)

// In table order; a maximum of 0 means no limit.
const function_entry table[] = {
    FUNCTION("abspath", 0, 1, true, nullptr),
    FUNCTION("addprefix", 2, 2, true, nullptr),
    FUNCTION("addsuffix", 2, 2, true, nullptr),
    FUNCTION("basename", 0, 1, true, nullptr),
    FUNCTION("dir", 0, 1, true, nullptr),
    FUNCTION("notdir", 0, 1, true, nullptr),
    FUNCTION("subst", 3, 3, true, nullptr),
    FUNCTION("suffix", 0, 1, true, nullptr),
    FUNCTION("filter", 2, 2, true, nullptr),
    FUNCTION("filter-out", 2, 2, true, nullptr),
    FUNCTION("findstring", 2, 2, true, nullptr),
    FUNCTION("firstword", 0, 1, true, nullptr),
    FUNCTION("flavor", 0, 1, true, nullptr),
    FUNCTION("join", 2, 2, true, nullptr),
    FUNCTION("lastword", 0, 1, true, nullptr),
    FUNCTION("patsubst", 3, 3, true, nullptr),
    FUNCTION("realpath", 0, 1, true, nullptr),
    FUNCTION("shell", 0, 1, true, nullptr),
    FUNCTION("sort", 0, 1, true, nullptr),
    FUNCTION("strip", 0, 1, true, nullptr),
    FUNCTION("wildcard", 0, 1, true, nullptr),
    FUNCTION("word", 2, 2, true, nullptr),
    FUNCTION("wordlist", 3, 3, true, nullptr),
    FUNCTION("words", 0, 1, true, nullptr),
    FUNCTION("origin", 0, 1, true, nullptr),
    FUNCTION("foreach", 3, 3, false, nullptr),
    FUNCTION("call", 1, 0, true, nullptr),
    FUNCTION("info", 0, 1, true, func_error),
    FUNCTION("error", 0, 1, true, func_error),
    FUNCTION("warning", 0, 1, true, func_error),
    FUNCTION("if", 2, 3, false, nullptr),
    FUNCTION("or", 1, 0, false, nullptr),
    FUNCTION("and", 1, 0, false, nullptr),
    FUNCTION("value", 0, 1, true, nullptr),
    FUNCTION("eval", 0, 1, true, nullptr),
    FUNCTION("file", 1, 2, true, nullptr),
};

#undef FUNCTION

}  // namespace

const function_entry *const builtin_function_table = table;
const size_t builtin_function_count = sizeof(table) / sizeof(table[0]);
