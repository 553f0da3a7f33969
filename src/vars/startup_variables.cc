// The variables that exist before any makefile is read: the special
// variables, the imported environment and the built-in variables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/text.h"
#include "vars/variable.h"

namespace {

// The words .FEATURES holds, blank-separated; define_startup_variables stores them as a simply
// expanded default value.
constexpr const char feature_list[] =
    "target-specific order-only second-expansion else-if shortest-stem "
    "undefine oneshell archives jobserver output-sync load";

}  // namespace

void define_startup_variables() {
  // Marked special, these two run a hook whenever they are looked up or assigned, so their empty
  // stored value is not necessarily what a reader sees.
  define_variable(".VARIABLES", "", origin_default, false)->special = true;
  define_variable(".RECIPEPREFIX", "", origin_default, false)->special = true;
  define_variable(".SHELLFLAGS", "-c", origin_default, false);
  define_variable(".FEATURES", feature_list, origin_default, false);
}

namespace {

// MAKE_RESTARTS counts the restarts of this invocation; a leading '-' says
// the previous run already announced the directory.
const char *read_restart_count(const char *value) {
  // A leading '-' is taken off before counting: "-3" sets directory_announced and a count of 3,
  // and the caller stores "3".
  if (*value == '-') {
    messages.directory_announced = true;
    ++value;
  }
  unsigned count = 0;
  // Counting stops at the first non-digit: "12x" counts 12, and an empty value counts 0.
  for (const char *p = value; *p >= '0' && *p <= '9'; ++p)
    count = count * 10 + static_cast<unsigned>(*p - '0');
  messages.restart_count = count;
  return value;
}

// `name` is not terminated (it points into "name=value"), so the length has to match before the
// bytes are compared.
bool name_is(const char *name, size_t length, const char *expected) {
  return length == strlen(expected) && memcmp(name, expected, length) == 0;
}

}  // namespace

// Where names are case-insensitive, only the first exact "PATH" entry is
// imported; the first other spelling is the fallback value.
struct path_entries {
  bool exact_seen = false;
  const char *fallback = nullptr;
};

namespace {

// True means the entry is skipped.
bool skip_path_spelling(const char *name, size_t length, const char *value,
                        path_entries &path) {
  if (!host().fold_path_name_case || length != 4 ||
      compare_n_ignoring_case(name, "PATH", 4) != 0)
    return false;
  // Only the first exact "PATH" is kept; any later one falls through to the skip below. With
  // "Path=a", "PATH=b" and "path=c", "Path" is skipped with fallback "a", "PATH" is imported and
  // "path" is skipped.
  if (!path.exact_seen && name_is(name, length, "PATH")) {
    path.exact_seen = true;
    return false;
  }
  if (!path.fallback) path.fallback = value;
  return true;
}

}  // namespace

void import_environment(char **environment) {
  path_entries path;
  // A null array, or one holding no entries, imports nothing.
  for (char **entry = environment; entry && *entry; ++entry) {
    const char *name = *entry;
    const char *equals = name;
    while (!char_is(*equals, cc_equals | cc_end)) ++equals;
    if (*equals == '\0') continue;  // not of the form name=value
    const size_t length = static_cast<size_t>(equals - name);
    const char *value = equals + 1;
    if (skip_path_spelling(name, length, value, path)) continue;

    const bool restarts = name_is(name, length, "MAKE_RESTARTS");
    const bool shell = name_is(name, length, "SHELL");
    if (restarts) value = read_restart_count(value);
    // Null set: the global set.
    variable *v = define_in_set(name, length, value, origin_environment, true,
                                nullptr, nullptr);
    // Children get vars.shell_variable in place of SHELL.
    set_export_state(v, restarts || shell ? export_never : export_always);
    if (shell) {
      // vars.shell_variable gets a heap copy of the text.
      set_variable_value(&vars.shell_variable, xstrdup(value), strlen(value));
    }
  }
  // With no exact "PATH", PATH is still defined, from the first other spelling or empty, and
  // exported.
  if (host().fold_path_name_case && !path.exact_seen) {
    variable *v = define_variable("PATH", path.fallback ? path.fallback : "",
                                  origin_environment, true);
    set_export_state(v, export_always);
  }
}

namespace {

// Goes into the innermost set of the current chain, with no makefile location.
variable *define_here(const char *name, const char *value,
                      variable_origin origin, bool recursive) {
  return define_in_set(name, strlen(name), value, origin, recursive,
                       vars.current_set_list->set, nullptr);
}

// $(@D), $(@F) and the same for %, *, <, ?, ^ and +.
void define_automatic_parts() {
  // For '<' this defines "<D" as $(patsubst %/,%,$(patsubst %\,%,$(dir $<))), which drops a
  // trailing slash or backslash, and "<F" as $(notdir $<). Each "%%" in the format writes one '%'.
  static const char automatic_names[] = "@%*<?^+";
  for (const char *c = automatic_names; *c; ++c) {
    char name[3] = {*c, 'D', '\0'};
    char value[80];
    snprintf(value, sizeof value,
             "$(patsubst %%/,%%,$(patsubst %%\\,%%,$(dir $%c)))", *c);
    define_here(name, value, origin_automatic, true);
    // The same name buffer is reused, with 'D' turned into 'F'.
    name[1] = 'F';
    snprintf(value, sizeof value, "$(notdir $%c)", *c);
    define_here(name, value, origin_automatic, true);
  }
}

}  // namespace

void define_builtin_variables(const char *default_shell) {
  char level[32];
  snprintf(level, sizeof level, "%u", messages.make_level);
  define_here("MAKELEVEL", level, origin_environment, false);
  define_here("MAKE_VERSION", ZUV_VERSION, origin_default, false);
  define_here("MAKE_HOST", host().host_name, origin_default, false);

  // The environment's SHELL never becomes the shell recipes run with.
  variable *shell = define_here("SHELL", default_shell, origin_default, false);
  if (shell->value[0] == '\0' || shell->origin == origin_environment ||
      shell->origin == origin_environment_override) {
    set_variable_value(shell, xstrdup(default_shell), strlen(default_shell));
    // SHELL no longer counts as coming from the environment. A command-line or override SHELL is
    // left as it is.
    shell->origin = origin_makefile;
  }
  // MAKEFILES reaches children only once it is given a value of non-default origin.
  set_export_state(define_here("MAKEFILES", "", origin_default, false),
                   export_if_set);
  define_automatic_parts();
}
