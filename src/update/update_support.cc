// State, hooks and small helpers of the update engine.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "output/debug_print.h"
#include "update/update_internal.h"

update_engine_state update_engine;
update_hooks engine_hooks;

// True as soon as any record from the chain head onward is running its recipe or waiting for its
// prerequisites' recipes.
bool chain_is_running(file *f) {
  for (file *r = chain_head(f); r; r = r->links().chain_next)
    if (r->command_state == state_running ||
        r->command_state == state_deps_running)
      return true;
  return false;
}

void find_recipe(file *f, unsigned depth, const char *default_text) {
  // The implicit search runs at most once per file, as implicit_searched guards it, and never for
  // a phony file or one that already has a recipe.
  if (!f->phony && !f->recipe && !f->implicit_searched) {
    bool found = engine_hooks.implicit_rule_search &&
                 engine_hooks.implicit_rule_search(f, depth + 1);
    debug_print(debug_implicit, depth + 1,
                found ? "Found an implicit rule for '%s'.\n"
                      : "No implicit rule found for '%s'.\n",
                f->name);
    f->implicit_searched = 1;
  }
  file *fallback = files.default_file;
  // .DEFAULT's recipe pointer is only given to a file that is not a rule's target and still has no
  // recipe after the search.
  if (!f->recipe && !f->is_target && fallback && fallback->recipe) {
    debug_print(debug_implicit, depth + 1, default_text, f->name);
    f->recipe = fallback->recipe;
  }
}

pretend_switches save_pretend_switches() {
  return {settings.question, settings.touch, settings.just_print};
}

void restore_pretend_switches(const pretend_switches &saved) {
  settings.question = saved.question;
  settings.touch = saved.touch;
  settings.just_print = saved.just_print;
}
