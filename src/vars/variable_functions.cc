// Functions about variables: foreach, call, value, eval, origin, flavor.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/messages.h"
#include "support/host/stack_size.h"
#include "support/memory.h"
#include "support/settings.h"
#include "support/text.h"
#include "vars/builtin_handlers.h"
#include "vars/call_limits.h"
#include "vars/expand_source.h"
#include "vars/function.h"
#include "vars/function_text.h"
#include "vars/hooks.h"
#include "vars/variable.h"

call_state calls;

char *func_foreach(char *o, char **arguments, const char *) {
  // The loop variable is named by the whole expansion, blanks included.
  // The arguments are pieces of the text being expanded, read in place.
  char *name = expand_range(arguments[0], piece_end(arguments[0]));
  char *list = expand_range(arguments[1], piece_end(arguments[1]));
  const char *body = arguments[2];
  const char *body_end = piece_end(body);

  scope_node *scope = push_scope();
  variable *loop = define_in_set(name, strlen(name), "", origin_automatic,
                                 false, scope->set, nullptr);
  bool any = false;
  const char *cursor = list;
  size_t length;
  while (const char *word = next_word(&cursor, &length)) {
    set_variable_value(loop, xstrndup(word, length), length);
    char *result = expand_range(body, body_end);
    o = buffer_append(o, result, strlen(result));
    o = buffer_append(o, " ", 1);
    free(result);
    any = true;
  }
  if (any) --o;  // no space after the last result
  pop_scope();
  free(name);
  free(list);
  return o;
}

namespace {

// Defines "0" (the name), "1"... (the arguments) in `scope`, and empties
// the numbers an enclosing call defined beyond them.
unsigned define_call_arguments(variable_set *scope, const char *name,
                               char **arguments, unsigned count) {
  unsigned defined = 0;
  char number[24];
  for (; defined < count || defined < calls.argument_count; ++defined) {
    int length = snprintf(number, sizeof number, "%u", defined);
    const char *value = defined == 0      ? name
                        : defined < count ? arguments[defined]
                                          : "";
    define_in_set(number, static_cast<size_t>(length), value, origin_automatic,
                  false, scope, nullptr);
  }
  return defined;
}

// Stops recursion before it exhausts the stack.  The stack in use is
// measured from the outermost call in progress, so the limit holds however
// much each level nests inside its body.
void check_call_nesting(const char *name) {
  char marker;
  const uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
  if (calls.stack_budget == 0) {
    const size_t half = host_stack_size() / 2;
    calls.stack_budget = half < max_call_stack ? half : max_call_stack;
  }
  if (calls.depth == 0) {
    calls.stack_start = here;
    return;
  }
  const uintptr_t used = here < calls.stack_start ? calls.stack_start - here
                                                  : here - calls.stack_start;
  if (used > calls.stack_budget)
    fatal(*expansion.error_location,
          "call of '%s' nested %u levels deep, more than the stack allows "
          "(recursion without end?)",
          name, calls.depth);
}

char *call_variable(char *o, variable *v, const char *name, size_t length,
                    char **arguments, unsigned count) {
  check_call_nesting(name);
  scope_node *scope = push_scope();
  const unsigned saved_count = calls.argument_count;
  calls.argument_count =
      define_call_arguments(scope->set, name, arguments, count);
  ++calls.depth;

  // The variable may call itself: re-entering it is allowed while it runs.
  v->reentry_allowance = max_reentry_allowance;
  std::string reference = std::string("$(") + name + ")";
  char *start = expand_into(o, reference.c_str(), -1);
  o = start + strlen(start);
  // Looked up again: the body may have undefined or replaced the variable.
  if (variable *after = find_variable(name, length))
    after->reentry_allowance = 0;

  --calls.depth;
  calls.argument_count = saved_count;
  pop_scope();
  return o;
}

}  // namespace

char *func_call(char *o, char **arguments, const char *) {
  char *name = strip_spaces(arguments[0]);
  const size_t length = strlen(name);
  if (length == 0) return o;
  unsigned count = 0;
  while (arguments[count]) ++count;

  const function_entry *entry = find_function(name);
  if (entry && entry->name_length == length)
    return invoke_function(o, static_cast<int>(count - 1), arguments + 1,
                           entry);

  variable *v = find_variable(name, length);
  if (!v) {
    if (settings.warn_undefined_variables)
      error(expansion.current_location, "warning: undefined variable '%.*s'",
            static_cast<int>(length), name);
    return o;
  }
  if (v->value[0] == '\0') return o;
  return call_variable(o, v, name, length, arguments, count);
}

char *func_value(char *o, char **arguments, const char *) {
  variable *v = find_variable(arguments[0], strlen(arguments[0]));
  if (v) o = buffer_append(o, v->value, v->value_length);
  return o;
}

// The text is read as makefile lines (by the reader, through its hook); it
// expands into a buffer of its own.
char *func_eval(char *o, char **arguments, const char *name) {
  if (!vars_hooks.eval_text)
    fatal(*expansion.error_location,
          "unimplemented on this platform: function '%s'", name);
  char *saved;
  size_t saved_size;
  buffer_install_fresh(&saved, &saved_size);
  vars_hooks.eval_text(arguments[0]);
  buffer_restore(saved, saved_size);
  return o;
}

namespace {

const char *origin_text(variable_origin origin) {
  switch (origin) {
    case origin_default:
      return "default";
    case origin_environment:
      return "environment";
    case origin_makefile:
      return "file";
    case origin_environment_override:
      return "environment override";
    case origin_command_line:
      return "command line";
    case origin_override:
      return "override";
    case origin_automatic:
      return "automatic";
  }
  return "undefined";
}

char *append_text(char *o, const char *text) {
  return buffer_append(o, text, strlen(text));
}

}  // namespace

char *func_origin(char *o, char **arguments, const char *) {
  variable *v = find_variable(arguments[0], strlen(arguments[0]));
  return append_text(o, v ? origin_text(v->origin) : "undefined");
}

char *func_flavor(char *o, char **arguments, const char *) {
  variable *v = find_variable(arguments[0], strlen(arguments[0]));
  return append_text(o, !v             ? "undefined"
                        : v->recursive ? "recursive"
                                       : "simple");
}
