// The built-in function table.  An entry whose handler is null would be
// recognised as a function but stop with "unimplemented on this platform".
#include "vars/builtin_handlers.h"
#include "vars/builtin_table.h"

namespace {

// Builds one table entry as a constant expression, so the array below is filled at compile time
// and needs no start-up code.
constexpr function_entry entry(const char *name, uint8_t length,
                               uint8_t min_args, uint8_t max_args,
                               bool expand_args,
                               builtin_function_handler handler) {
  // Value-initialised first, so every member not assigned below starts at zero.
  function_entry e{};
  e.handler.builtin = handler;
  e.name = name;
  e.name_length = length;
  e.min_args = min_args;
  e.max_args = max_args;
  e.expand_args = expand_args;
  // Every entry made here is marked false; per the handlers' header, built-in handlers append
  // their result at `o` in the expansion buffer.
  e.allocates_result = false;
  return e;
}

// sizeof on a string literal counts its terminating NUL, so sizeof(name) - 1 is the name's length:
// "abspath" gives 8 - 1 = 7. A pointer argument would give the pointer's size, so only literals
// belong here.
#define FUNCTION(name, min, max, expanded, handler) \
  entry(name, sizeof(name) - 1, min, max, expanded, handler)

// In table order; a maximum of 0 means no limit.
const function_entry table[] = {
    FUNCTION("abspath", 0, 1, true, func_abspath),
    FUNCTION("addprefix", 2, 2, true, func_addprefix_addsuffix),
    FUNCTION("addsuffix", 2, 2, true, func_addprefix_addsuffix),
    FUNCTION("basename", 0, 1, true, func_dir_basename),
    FUNCTION("dir", 0, 1, true, func_dir_basename),
    FUNCTION("notdir", 0, 1, true, func_notdir_suffix),
    FUNCTION("subst", 3, 3, true, func_subst),
    FUNCTION("suffix", 0, 1, true, func_notdir_suffix),
    FUNCTION("filter", 2, 2, true, func_filter),
    FUNCTION("filter-out", 2, 2, true, func_filter),
    FUNCTION("findstring", 2, 2, true, func_findstring),
    FUNCTION("firstword", 0, 1, true, func_firstword),
    FUNCTION("flavor", 0, 1, true, func_flavor),
    FUNCTION("join", 2, 2, true, func_join),
    FUNCTION("lastword", 0, 1, true, func_lastword),
    FUNCTION("patsubst", 3, 3, true, func_patsubst),
    FUNCTION("realpath", 0, 1, true, func_realpath),
    FUNCTION("shell", 0, 1, true, func_shell),
    FUNCTION("sort", 0, 1, true, func_sort),
    FUNCTION("strip", 0, 1, true, func_strip),
    FUNCTION("wildcard", 0, 1, true, func_wildcard),
    FUNCTION("word", 2, 2, true, func_word),
    FUNCTION("wordlist", 3, 3, true, func_wordlist),
    FUNCTION("words", 0, 1, true, func_words),
    FUNCTION("origin", 0, 1, true, func_origin),
    FUNCTION("foreach", 3, 3, false, func_foreach),
    FUNCTION("call", 1, 0, true, func_call),
    FUNCTION("info", 0, 1, true, func_error),
    FUNCTION("error", 0, 1, true, func_error),
    FUNCTION("warning", 0, 1, true, func_error),
    FUNCTION("if", 2, 3, false, func_if),
    FUNCTION("or", 1, 0, false, func_or),
    FUNCTION("and", 1, 0, false, func_and),
    FUNCTION("value", 0, 1, true, func_value),
    FUNCTION("eval", 0, 1, true, func_eval),
    FUNCTION("file", 1, 2, true, func_file),
};

#undef FUNCTION

}  // namespace

// Exposes the file-local array through a pointer; entries added to `table` reach users without
// other edits.
const function_entry *const builtin_function_table = table;
// The count comes from the array's own size: sizeof(table) divided by the size of one entry, 36
// for the list above.
const size_t builtin_function_count = sizeof(table) / sizeof(table[0]);
