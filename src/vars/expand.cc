// Expanding text: references «$(name)», «${name}», «$x», substitution
// references, computed names, and function calls (handed to the function
// table).
#include "vars/expand.h"

#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "support/interrupt.h"
#include "support/memory.h"
#include "support/settings.h"
#include "support/unquoted_text.h"
#include "vars/expand_source.h"
#include "vars/function.h"
#include "vars/hooks.h"
#include "vars/stack_room.h"
#include "vars/substitute.h"
#include "vars/variable.h"

// The one engine state declared in expand.h; reset() leaves its buffer in place, so the next
// expansion reuses it.
expansion_state expansion;

namespace {

// Reported at current_location, which may be null; nothing is reported unless the setting is on.
void warn_undefined(const char *name, size_t length) {
  if (settings.warn_undefined_variables)
    error(expansion.current_location, "warning: undefined variable '%.*s'",
          static_cast<int>(length), name);
}

char *append_text(char *o, const char *text) {
  return buffer_append(o, text, strlen(text));
}

}  // namespace

// An undefined name writes nothing. A simple variable's value is copied byte for byte. A recursive
// one is expanded by expand_variable_value in a buffer of its own, which restores this one
// afterwards, so `o` is still valid when the result is appended.
char *emit_variable_reference(char *o, const char *name, size_t length) {
  variable *v = find_variable(name, length);
  if (!v) {
    warn_undefined(name, length);
    return o;
  }
  // An append variable with an empty value of its own still joins the
  // values further out.
  if (v->value[0] == '\0' && !v->append) return o;
  if (!v->recursive) return buffer_append(o, v->value, v->value_length);
  char *value = expand_variable_value(v, nullptr);
  o = append_text(o, value);
  free(value);
  return o;
}

namespace {

// «$(name:pattern=replacement)»: a patsubst over the variable's value; a
// pattern without '%' replaces a suffix of each word.
char *emit_substitution_reference(char *o, const char *name, size_t name_length,
                                  const char *pattern, size_t pattern_length,
                                  const char *replacement,
                                  size_t replacement_length) {
  variable *v = find_variable(name, name_length);
  if (!v) {
    warn_undefined(name, name_length);
    return o;
  }
  if (v->value[0] == '\0' && !v->append) return o;
  // The value is either borrowed from the variable or a heap text; it is freed at the end only
  // when it is the heap text.
  char *value = v->recursive ? expand_variable_value(v, nullptr) : v->value;

  // Both copies carry a leading '%', used when the pattern has none.
  char *pattern_copy = static_cast<char *>(xmalloc(pattern_length + 2));
  pattern_copy[0] = '%';
  memcpy(pattern_copy + 1, pattern, pattern_length);
  pattern_copy[pattern_length + 1] = '\0';
  char *replacement_copy = static_cast<char *>(xmalloc(replacement_length + 2));
  replacement_copy[0] = '%';
  memcpy(replacement_copy + 1, replacement, replacement_length);
  replacement_copy[replacement_length + 1] = '\0';

  // The search starts after the added '%', so only a '%' in the pattern itself is found.
  char *percent = find_unquoted_percent(pattern_copy + 1);
  if (percent) {
    char *replacement_percent = find_unquoted_percent(replacement_copy + 1);
    o = pattern_substitute(
        o, value, pattern_copy + 1, replacement_copy + 1, percent + 1,
        replacement_percent ? replacement_percent + 1 : nullptr);
  } else {
    // Without a '%', the added one stands in front: pattern ".c" is matched as "%.c", with the
    // text after its percent being ".c".
    o = pattern_substitute(o, value, pattern_copy, replacement_copy,
                           pattern_copy + 1, replacement_copy + 1);
  }
  free(pattern_copy);
  free(replacement_copy);
  if (value != v->value) free(value);
  return o;
}

// A reference or call at *cursor, which is on the '(' or '{'.  Leaves the
// cursor on the character that closes it.
char *expand_reference(char *o, const char **cursor) {
  if (try_function_call(&o, cursor)) return o;
  const char open = **cursor;
  const char close = open == '(' ? ')' : '}';
  const char *name = *cursor + 1;
  const char stops[] = {'$', close, '\0'};
  // The name ends at the first '$' or closing bracket; in "$(a$(b))" that is the '$', which makes
  // the name computed.
  const char *end = name + strcspn(name, stops);
  if (*end == '\0')
    fatal(*expansion.error_location, "unterminated variable reference");

  // A name holding a reference is computed: it ends at the closer that
  // balances it, and is expanded.  Unbalanced, the first closer is used.
  char *computed = nullptr;
  if (*end == '$') {
    // Counting from the opening bracket balances nested brackets of the same kind: in "$(x_$(y))"
    // the name runs to the outer ')', and "x_$(y)" is expanded.
    if (const char *balanced = balancing_closer(*cursor)) {
      end = balanced;
      computed = expand_range(name, end);
    } else {
      end = strchr(end, close);
      if (!end)
        fatal(*expansion.error_location, "unterminated variable reference");
    }
  }
  *cursor = end;
  const char *text = computed ? computed : name;
  size_t length = computed ? strlen(computed) : static_cast<size_t>(end - name);

  // Both searches are bounded by `length`, since an uncomputed name is not NUL-terminated at the
  // closer. For "src:.c=.o" (length 9), the colon is at 3 and the '=' at 6, giving a name of
  // length 3, pattern ".c" of length 6-3-1=2 and replacement ".o" of length 9-7=2. An '=' with no
  // ':' before it is part of a plain name.
  const char *colon = static_cast<const char *>(memchr(text, ':', length));
  const char *equals =
      colon
          ? static_cast<const char *>(memchr(
                colon + 1, '=', length - static_cast<size_t>(colon + 1 - text)))
          : nullptr;
  if (equals)
    o = emit_substitution_reference(
        o, text, static_cast<size_t>(colon - text), colon + 1,
        static_cast<size_t>(equals - colon - 1), equals + 1,
        length - static_cast<size_t>(equals + 1 - text));
  else
    o = emit_variable_reference(o, text, length);
  free(computed);
  return o;
}

}  // namespace

char *expand_into(char *o, const char *text, long length) {
  // Every nesting of references, calls and values passes through here.
  check_stack_room_for_expansion(*expansion.error_location);
  act_on_pending_interrupt();
  if (!o) o = buffer_start();
  // Taken as an offset before anything is appended, because growing the buffer may move it.
  const size_t offset = static_cast<size_t>(o - expansion.buffer);
  if (length == 0) {
    buffer_terminate(o);
    return expansion.buffer + offset;
  }
  // Keeps the text being read alive and NUL-terminated for the whole loop, even if expanding
  // redefines the variable it came from.
  const expansion_text source(text, length);
  const char *p = source.start();
  for (;;) {
    const char *dollar = strchr(p, '$');
    if (!dollar) {
      o = append_text(o, p);
      break;
    }
    o = buffer_append(o, p, static_cast<size_t>(dollar - p));
    p = dollar + 1;
    if (*p == '\0') break;  // a lone '$' at the end vanishes
    if (*p == '$')
      o = buffer_append(o, "$", 1);
    else if (*p == '(' || *p == '{')
      o = expand_reference(o, &p);
    else
      o = emit_variable_reference(o, p, 1);
    if (*p == '\0') break;
    ++p;
  }
  buffer_terminate(o);
  return expansion.buffer + offset;
}

char *expand(const char *text) { return expand_into(nullptr, text, -1); }

char *expand_for_file(const char *text, file *f) {
  if (!f) return expand(text);
  scope_node *saved_list = vars.current_set_list;
  const makefile_location *saved_location = expansion.current_location;
  vars.current_set_list = vars_hooks.file_variables(f);
  const makefile_location *recipe_at = vars_hooks.file_recipe_location
                                           ? vars_hooks.file_recipe_location(f)
                                           : nullptr;
  // Left null when the recipe has no file name, so that expand_variable_value points it at the
  // definition of the variable being expanded.
  expansion.current_location =
      recipe_at && recipe_at->file_name ? recipe_at : nullptr;
  char *result = expand(text);
  vars.current_set_list = saved_list;
  expansion.current_location = saved_location;
  return result;
}

char *expand_to_new(const char *text, file *f) {
  char *saved;
  size_t saved_size;
  buffer_install_fresh(&saved, &saved_size);
  // The result is not needed: with a null position the expansion starts at the start of the fresh
  // buffer, and that whole buffer is handed over.
  expand_for_file(text, f);
  return buffer_take_and_restore(saved, saved_size);
}

char *expand_range(const char *start, const char *end) {
  // An empty range yields an empty heap text without expanding anything.
  if (start == end) return xstrdup("");
  if (!end) return expand_to_new(start, nullptr);
  char *saved;
  size_t saved_size;
  buffer_install_fresh(&saved, &saved_size);
  expand_into(nullptr, start, end - start);
  return buffer_take_and_restore(saved, saved_size);
}
