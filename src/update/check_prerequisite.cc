// One prerequisite of a target: updated in its own right, or, when it is an
// intermediate file that does not make the target out of date itself,
// looked through to its own prerequisites.
#include "update/update_internal.h"

namespace {

// The intermediate file is not needed for its own sake: its prerequisites
// decide whether the target is out of date.
unsigned look_through(file *f, unsigned depth, file_timestamp target_time,
                      bool *must_remake) {
  if (f->command_state != state_running) {
    if (f->command_state == state_deps_running)
      f->considered = !update_engine.pass_marker;
    f->command_state = state_not_started;
  }
  unsigned status = 0;
  bool any_running = false;
  for (prereq_link **link = &f->prereqs; *link;) {
    prereq_link *d = *link;
    file *p = follow_merged(d->file);
    if (chain_head(p)->in_progress) {
      error(nullptr, "Circular %s <- %s dependency dropped.", f->name, p->name);
      *link = d->next;
      d->next = nullptr;
      free_prerequisites(d);
      continue;
    }
    p->parent = f;
    bool copy = *must_remake;
    status |= check_prerequisite(p, depth + 1, target_time, &copy);
    if (!d->order_only) *must_remake = copy;
    p = follow_merged(p);
    if (status != 0 && !settings.keep_going) break;
    if (p->command_state == state_running ||
        p->command_state == state_deps_running)
      any_running = true;
    link = &d->next;
  }
  if (any_running) f->command_state = state_deps_running;
  return status;
}

unsigned check_intermediate(file *f, unsigned depth, file_timestamp target_time,
                            bool *must_remake) {
  if (!f->recipe) find_recipe(f, depth, "Using default commands for '%s'.\n");
  f = follow_merged(f);
  file_timestamp t = file_mtime(f, true);
  unsigned status = 0;
  if (t == timestamp_missing || t <= target_time)
    status = look_through(f, depth, target_time, must_remake);
  if (t > target_time) *must_remake = true;
  return status;
}

}  // namespace

unsigned check_prerequisite(file *f, unsigned depth, file_timestamp target_time,
                            bool *must_remake) {
  file *head_before = chain_head(f);
  head_before->in_progress = 1;
  unsigned status;
  if (f->intermediate && !f->phony) {
    status = check_intermediate(f, depth, target_time, must_remake);
  } else {
    status = update_target(f, depth + 1);
    f = follow_merged(f);
    file_timestamp t = file_mtime(f, true);
    if (t == timestamp_missing || t > target_time) *must_remake = true;
  }
  chain_head(follow_merged(f))->in_progress = 0;
  head_before->in_progress = 0;
  return status;
}
