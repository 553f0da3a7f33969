// Arguments that are not switches: variable assignments and goals.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/switches.h"
#include "support/memory.h"
#include "vars/variable.h"

plain_argument_lists plain_arguments;

namespace {

// An assignment handed down in MAKEFLAGS was written by the parent from its
// own variable, escaped for the one expansion the text has had: the name
// and value are taken as they stand, or a '$' in the name or a ":=" value
// would be expanded once more and a leading blank of the value lost.
variable *define_handed_down_variable(char *line, bool *is_assignment) {
  variable parsed{};
  *is_assignment = parse_expanded_assignment(line, &parsed) != nullptr;
  if (!*is_assignment) return nullptr;
  parsed.name[parsed.name_length] = '\0';
  return assign_expanded_variable(parsed.name, parsed.value,
                                  origin_command_line, parsed.flavor);
}

variable *define_typed_variable(char *line, bool *is_assignment) {
  variable parsed{};
  *is_assignment = parse_assignment(line, &parsed) != nullptr;
  return *is_assignment
             ? try_assignment(nullptr, line, origin_command_line, false)
             : nullptr;
}

// Defines `text` as a command-line variable when it is an assignment.  The
// text is recognised before it is carried out: a SHELL assignment that
// names no usable shell defines nothing, yet it is still no goal.
bool define_command_line_variable(const char *text, bool from_environment) {
  char *line = xstrdup(text);
  bool is_assignment = false;
  variable *v = from_environment
                    ? define_handed_down_variable(line, &is_assignment)
                    : define_typed_variable(line, &is_assignment);
  free(line);
  std::vector<variable *> &list = plain_arguments.command_line_variables;
  if (v && std::find(list.begin(), list.end(), v) == list.end())
    list.insert(list.begin(), v);
  return is_assignment;
}

void add_goal(const char *text) {
  const char *name = normalize_file_name(text);
  string_list_append(&plain_arguments.goal_list, name);
  variable *goals = find_variable("MAKECMDGOALS", 12);
  std::string value = goals ? std::string(goals->value) + " " + name : name;
  define_variable("MAKECMDGOALS", value.c_str(), origin_default, false);
}

}  // namespace

void handle_plain_argument(const char *text, bool from_environment) {
  if (strcmp(text, "-") == 0) return;
  if (define_command_line_variable(text, from_environment)) return;
  // Plain words in MAKEFLAGS are not goals.
  if (!from_environment) add_goal(text);
}
