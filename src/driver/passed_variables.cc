// The variables through which MAKEFLAGS hands command-line variables and
// --eval texts to sub-makes.  Their values are written the way a command
// line would give them, escaped so that they come back unchanged after the
// sub-make expands MAKEFLAGS and splits it into words.
#include <string>

#include "driver/makeflags.h"
#include "driver/switches.h"
#include "vars/variable.h"

void define_command_line_variables_text() {
  const std::vector<variable *> &list = plain_arguments.command_line_variables;
  if (list.empty()) return;
  std::string text;
  for (const variable *v : list) {
    if (!text.empty()) text += ' ';
    append_makeflags_escaped(text, v->name);
    text += v->recursive ? "=" : ":=";
    append_makeflags_escaped(text, v->value);
  }
  define_variable("-*-command-variables-*-", text.c_str(), origin_automatic,
                  false);
  define_variable("MAKEOVERRIDES", "${-*-command-variables-*-}",
                  origin_environment, true);
}

void define_eval_flags() {
  const string_list &evals = settings.eval_strings;
  if (evals.count == 0) return;
  std::string text;
  for (unsigned i = 0; i < evals.count; ++i) {
    if (i) text += ' ';
    text += "--eval=";
    append_makeflags_escaped(text, evals.list[i]);
  }
  define_variable("-*-eval-flags-*-", text.c_str(), origin_automatic, false);
}
