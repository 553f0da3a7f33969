// Starting a target's recipe: an empty recipe finishes the target at once;
// any other gets the target's scope and automatic variables and goes to
// job control.
#include "exec/job.h"
#include "exec/recipe.h"
#include "graph/automatic_variables.h"
#include "graph/file.h"

recipe_run_hooks recipe_hooks;

void run_file_recipe(file *f) {
  if (!f->recipe || recipe_is_empty(f->recipe->text ? f->recipe->text : "")) {
    file_set_command_state(f, state_running);
    f->update_result = result_success;
    job_hooks.target_finished(f);
    return;
  }
  ensure_file_scope(f);
  set_automatic_variables(f);
  // The rule may replace the object's file, which must not happen under a
  // library that is still mapped.
  if (f->loaded && recipe_hooks.unload_object)
    recipe_hooks.unload_object(f->name);
  start_file_job(f);
}
