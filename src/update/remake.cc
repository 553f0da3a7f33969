// Remaking a file once the decision is taken, recording the end of its
// update, and the "No rule to make target" diagnostic.
#include "exec/job.h"
#include "exec/recipe.h"
#include "update/update_internal.h"

namespace {

// True when some line of the recipe is not recursive (it would not really
// run under -n, -q or -t).
bool has_plain_line(commands *recipe, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (!(recipe->line_flags[i] & line_recursive)) return true;
  return false;
}

// Lines up to the last one that is not recursive.
unsigned lines_before_recursive_tail(const commands *recipe) {
  unsigned count = recipe->line_count;
  while (count > 0 && (recipe->line_flags[count - 1] & line_recursive)) --count;
  return count;
}

// Under -t a file whose recipe would really run is touched instead.
bool touch_instead(file *f) {
  if (!settings.touch || f->update_result != result_success) return false;
  if (f->recipe) split_recipe(f->recipe);
  if (f->recipe && !has_plain_line(f->recipe, f->recipe->line_count))
    return false;
  if (f->phony) {
    f->update_result = result_success;
    return false;
  }
  if (!f->recipe) return false;
  f->update_result = touch_target(f);
  ++jobs.recipes_started;
  return true;
}

// The time after a recipe ran (or was only pretended): unknown, to be
// looked up again, or the newest possible when some line did not really
// run and the file must count as remade.
file_timestamp time_after_update(file *f) {
  const bool pretend =
      settings.question || settings.just_print || settings.touch;
  if (pretend && f->recipe)
    return lines_before_recursive_tail(f->recipe) > 0 ? timestamp_newest
                                                      : timestamp_unknown;
  return f->recipe ? timestamp_unknown : timestamp_newest;
}

// A double-colon chain whose records are all updated shares the largest
// time of the chain; an unknown time among them wins.
void share_chain_time(file *f) {
  file *head = f->links().double_colon_head;
  if (!head) return;
  file_timestamp largest = timestamp_missing;
  for (file *r = head; r; r = r->links().chain_next) {
    if (!r->updated) return;
    if (r->mtime == timestamp_unknown || largest == timestamp_unknown)
      largest = timestamp_unknown;
    else if (r->mtime > largest)
      largest = r->mtime;
  }
  for (file *r = head; r; r = r->links().chain_next) r->mtime = largest;
}

void finish_also_makes(file *f) {
  for (prereq_link *also = f->links().also_makes; also; also = also->next) {
    file *a = follow_merged(also->file);
    a->command_state = state_finished;
    a->updated = 1;
    a->update_result = f->update_result;
    if (!a->phony) {
      a->mtime = timestamp_unknown;
      get_mtime(a, false);
    }
  }
}

}  // namespace

void remake_target(file *f) {
  if (!f->recipe) {
    if (!f->phony && !f->is_target) {
      if (!(update_engine.updating_makefiles && f->dontcare)) report_no_rule(f);
      f->update_result = result_failed;
    } else {
      f->update_result = result_success;
    }
    finish_target(f);
    return;
  }
  split_recipe(f->recipe);
  if (settings.touch && !f->recipe->any_recursive) {
    f->update_result = result_success;
    finish_target(f);
    return;
  }
  run_file_recipe(f);
}

void finish_target(file *f) {
  const bool was_running = f->command_state == state_running;
  f->command_state = state_finished;
  f->updated = 1;
  const bool touched = touch_instead(f);
  if (f->mtime_before_update == timestamp_unknown)
    f->mtime_before_update = f->mtime;
  if ((was_running && !f->phony) || touched) f->mtime = time_after_update(f);
  share_chain_time(f);
  if (was_running && f->update_result != result_none) finish_also_makes(f);
  if (f->update_result == result_none) f->update_result = result_success;
}

void report_no_rule(file *f) {
  if (f->diagnostic_suppressed) {
    for (prereq_link *d = f->prereqs; d; d = d->next) {
      file *p = follow_merged(d->file);
      if (p->updated && p->update_result > result_none) {
        report_no_rule(p);
        return;
      }
    }
  }
  const char *needed_by = f->parent ? f->parent->name : nullptr;
  if (!settings.keep_going) {
    if (needed_by)
      fatal(nullptr, "%sNo rule to make target '%s', needed by '%s'%s", "",
            f->name, needed_by, "");
    fatal(nullptr, "%sNo rule to make target '%s'%s", "", f->name, "");
  }
  if (needed_by)
    error(nullptr, "%sNo rule to make target '%s', needed by '%s'%s", "*** ",
          f->name, needed_by, ".");
  else
    error(nullptr, "%sNo rule to make target '%s'%s", "*** ", f->name, ".");
  f->diagnostic_suppressed = 0;
}
