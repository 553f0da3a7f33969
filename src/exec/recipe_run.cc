// Starting a target's recipe: an empty recipe finishes the target at once;
// any other gets the target's scope and automatic variables and goes to
// job control.
#include "exec/job.h"
#include "exec/recipe.h"
#include "graph/file.h"
#include "update/update.h"

void run_file_recipe(file *f) {
  if (!f->recipe || recipe_is_empty(f->recipe->text ? f->recipe->text : "")) {
    file_set_command_state(f, state_running);
    f->update_result = result_success;
    finish_target(f);
    return;
  }
  ensure_file_scope(f);
  set_automatic_variables(f);
  // A loaded object would be unloaded here before being remade; loading
  // is not supported yet, so nothing is ever loaded.
  start_file_job(f);
}
