// The function table and the path from «$(name arguments)» to a handler:
// recognising the name, finding the end of the call, splitting and counting
// the arguments.
#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "support/char_class.h"
#include "support/hash_table.h"
#include "support/memory.h"
#include "support/text.h"
#include "vars/builtin_table.h"
#include "vars/expand.h"
#include "vars/expand_source.h"
#include "vars/function.h"
#include "vars/plain_glob.h"

namespace {

hash_table function_table;

uint32_t function_hash_primary(const void *item) {
  const function_entry *e = static_cast<const function_entry *>(item);
  return string_hash_primary_n(e->name, e->name_length);
}

uint32_t function_hash_step(const void *item) {
  const function_entry *e = static_cast<const function_entry *>(item);
  return string_hash_step_n(e->name, e->name_length);
}

int function_compare(const void *a, const void *b) {
  const function_entry *x = static_cast<const function_entry *>(a);
  const function_entry *y = static_cast<const function_entry *>(b);
  return string_compare_n(x->name, x->name_length, y->name, y->name_length);
}

// Added entries are allocated; built-in ones live in a static array.
void free_added_entry(const void *item) {
  const function_entry *e = static_cast<const function_entry *>(item);
  if (e->allocates_result) free(const_cast<function_entry *>(e));
}

}  // namespace

// Also starts afresh when called again: added functions are forgotten.
// "wildcard" needs a glob: a plain one serves until the directory cache
// installs its own.
void function_table_setup() {
  install_plain_glob();
  if (function_table.slots) {
    hash_table_for_each(&function_table, free_added_entry);
    hash_table_release(&function_table, false);
  }
  hash_table_init(&function_table, 72, function_hash_primary,
                  function_hash_step, function_compare);
  hash_table_put_array(&function_table, builtin_function_table,
                       builtin_function_count, sizeof(function_entry));
}

const function_entry *find_function(const char *text) {
  const char *end = text;
  while (char_is(*end, cc_name)) ++end;
  size_t length = static_cast<size_t>(end - text);
  // «$(info)» names a variable: a call needs whitespace or the end after it.
  if (length == 0 || length > 255 || !char_is(*end, cc_space | cc_end))
    return nullptr;
  function_entry key{};
  key.name = text;
  key.name_length = static_cast<uint8_t>(length);
  return static_cast<const function_entry *>(
      hash_table_find(&function_table, &key));
}

char *invoke_function(char *o, int argument_count, char **arguments,
                      const function_entry *entry) {
  if (argument_count < entry->min_args)
    fatal(*expansion.error_location,
          "insufficient number of arguments (%d) to function '%s'",
          argument_count, entry->name);
  if (argument_count == 0 && !entry->allocates_result) return o;
  bool has_handler = entry->allocates_result
                         ? entry->handler.added != nullptr
                         : entry->handler.builtin != nullptr;
  if (!has_handler)
    fatal(*expansion.error_location,
          "unimplemented on this platform: function '%s'", entry->name);
  if (!entry->allocates_result)
    return entry->handler.builtin(o, arguments, entry->name);
  char *result = entry->handler.added(
      entry->name, static_cast<unsigned>(argument_count), arguments);
  if (result) {
    o = buffer_append(o, result, strlen(result));
    free(result);
  }
  return o;
}

namespace {

// The end of the argument that starts at `p`: the next comma outside
// brackets of the call's own kind, or `end`.  Nested brackets are stepped
// over by their closers rather than read, so that text nested many levels
// deep is not read again at every level.  Within a call every closer before
// `end` has its opener, so only openers need looking at.
const char *argument_end(const char *p, const char *end, char open) {
  for (; p < end; ++p) {
    if (*p == open) {
      const char *closer = balancing_closer(p);
      if (!closer || closer >= end) return end;
      p = closer;
    } else if (*p == ',') {
      return p;
    }
  }
  return end;
}

// The end of the argument numbered `count` (from 0) that starts at `start`;
// the argument numbered max_args takes the rest of the text, commas
// included.
const char *next_argument_end(const char *start, const char *end,
                              const function_entry *entry, int count,
                              char open) {
  if (entry->max_args != 0 && count + 1 == entry->max_args) return end;
  return argument_end(start, end, open);
}

int count_arguments(const char *start, const char *end,
                    const function_entry *entry, char open) {
  int count = 0;
  for (; start <= end; ++count)
    start = next_argument_end(start, end, entry, count, open) + 1;
  return count;
}

// Splits [start, end) into `arguments`: heap expansions with
// `expand_args`; otherwise pieces ended in place by `cuts`, or pieces of a
// writable copy when `cuts` is null.  Returns the count.
int split_arguments(char *start, char *end, const function_entry *entry,
                    char open, char **arguments, source_cuts *cuts) {
  int count = 0;
  while (start <= end) {
    char *stop =
        const_cast<char *>(next_argument_end(start, end, entry, count, open));
    if (entry->expand_args)
      arguments[count] = expand_range(start, stop);
    else if (cuts)
      cuts->cut(start, stop);
    else
      *stop = '\0';
    if (!entry->expand_args) arguments[count] = start;
    ++count;
    start = stop + 1;
  }
  arguments[count] = nullptr;
  return count;
}

}  // namespace

bool try_function_call(char **o, const char **cursor) {
  const char open = **cursor;
  const char close = open == '(' ? ')' : '}';
  const function_entry *entry = find_function(*cursor + 1);
  if (!entry) return false;

  // The name and the blanks after it hold no brackets.
  const char *begin = skip_blanks(*cursor + 1 + entry->name_length);
  const char *end = balancing_closer(*cursor);
  if (!end)
    fatal(*expansion.error_location,
          "unterminated call to function '%s': missing '%c'", entry->name,
          close);
  *cursor = end;

  constexpr int stack_slots = 16;
  char *stack_arguments[stack_slots];
  const int slots = count_arguments(begin, end, entry, open) + 1;
  char **arguments =
      slots <= stack_slots
          ? stack_arguments
          : static_cast<char **>(xmalloc(sizeof(char *) * slots));
  const size_t length = static_cast<size_t>(end - begin);
  // Expanded arguments are read from the text itself (expand_range reads
  // what it expands in place).  Unexpanded ones are pieces of it too, ended
  // in place, for built-in handlers, which leave them unchanged; a loaded
  // object's handler gets a copy it may write to.
  source_cuts cuts;
  const bool in_place = !entry->expand_args && !entry->allocates_result &&
                        cuts.possible(begin, end);
  char *copy =
      entry->expand_args || in_place ? nullptr : xstrndup(begin, length);
  char *start = copy ? copy : const_cast<char *>(begin);
  int count = split_arguments(start, start + length, entry, open, arguments,
                              in_place ? &cuts : nullptr);

  *o = invoke_function(*o, count, arguments, entry);

  if (entry->expand_args)
    for (int i = 0; i < count; ++i) free(arguments[i]);
  free(copy);
  if (arguments != stack_arguments) free(arguments);
  return true;
}

void add_function(const makefile_location *where, const char *name,
                  unsigned min_args, unsigned max_args, unsigned flags,
                  added_function_handler handler) {
  if (!char_is(name[0], cc_name)) fatal(where, "Empty function name\n");
  size_t length = 0;
  for (const char *p = name; *p; ++p, ++length)
    if (!char_is(*p, cc_name))
      fatal(where, "Invalid function name: %s\n", name);
  if (name[0] == '.') fatal(where, "Invalid function name: %s\n", name);
  if (length > 255) fatal(where, "Function name too long: %s\n", name);
  if (min_args > 255)
    fatal(where, "Invalid minimum argument count (%d) for function %s\n",
          static_cast<int>(min_args), name);
  if (max_args > 255 || (max_args != 0 && max_args < min_args))
    fatal(where, "Invalid maximum argument count (%d) for function %s\n",
          static_cast<int>(max_args), name);

  function_entry *e =
      static_cast<function_entry *>(xcalloc(sizeof(function_entry)));
  e->handler.added = handler;
  e->name = name;
  e->name_length = static_cast<uint8_t>(length);
  e->min_args = static_cast<uint8_t>(min_args);
  e->max_args = static_cast<uint8_t>(max_args);
  e->expand_args = (flags & function_no_expand) == 0;
  e->allocates_result = true;
  // A replaced entry is kept: a call in progress may still be using it.
  hash_table_put(&function_table, e);
}
