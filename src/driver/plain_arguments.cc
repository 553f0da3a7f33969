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

// Defines `text` as a command-line variable when it is an assignment.  The
// text is recognised before it is carried out: a SHELL assignment that
// names no usable shell defines nothing, yet it is still no goal.
bool define_command_line_variable(const char *text) {
  char *line = xstrdup(text);
  variable parsed{};
  bool is_assignment = parse_assignment(line, &parsed) != nullptr;
  variable *v = is_assignment
                    ? try_assignment(nullptr, line, origin_command_line, false)
                    : nullptr;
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
  if (define_command_line_variable(text)) return;
  // Plain words in MAKEFLAGS are not goals.
  if (!from_environment) add_goal(text);
}
