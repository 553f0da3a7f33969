// Walking a target's prerequisites: each is updated (or, when
// intermediate, looked through) before the target's own times are compared.
#include "output/debug_print.h"
#include "update/target_walk.h"

namespace {

// While makefiles are updated, a prerequisite is don't-care exactly when
// the makefile needing it is; the flag is put back afterwards.
struct dontcare_scope {
  file *prerequisite;
  unsigned saved;
  // The old flag is saved before it is overwritten, so the destructor can put it back at the end
  // of the block.
  dontcare_scope(file *p, const file *owner)
      : prerequisite(p), saved(p->dontcare) {
    if (update_engine.updating_makefiles) p->dontcare = owner->dontcare;
  }
  ~dontcare_scope() {
    if (update_engine.updating_makefiles) prerequisite->dontcare = saved;
  }
};

// Without -k, the first failing prerequisite ends the walk and the remaining links are left
// unvisited.
bool stop_after_failure(const target_walk &w) {
  return w.status_deps != 0 && !settings.keep_going;
}

// One prerequisite list (the target's own or an also-made file's).
void walk_list(target_walk &w, prereq_link **list) {
  file *target = w.target;
  for (prereq_link **link = list; *link;) {
    prereq_link *d = *link;
    file *p = follow_merged(d->file);
    // The time is read before the update so that a change can be seen by comparing it with the
    // time afterwards.
    file_timestamp old = file_mtime(p, true);
    p = follow_merged(p);
    // A chain still in_progress is an ancestor in the current walk. The link is unlinked and
    // freed, and `link` stays put so that the following element is examined next.
    if (chain_head(p)->in_progress) {
      error(nullptr, "Circular %s <- %s dependency dropped.", target->name,
            p->name);
      *link = d->next;
      d->next = nullptr;
      free_prerequisites(d);
      continue;
    }
    p->parent = target;
    // check_prerequisite may set the copy. For an order-only prerequisite the copy is thrown away,
    // so it is made but never makes the target out of date.
    bool copy = w.must_remake;
    {
      dontcare_scope scope(p, target);
      w.status_deps |= check_prerequisite(p, w.depth + 1, w.this_time, &copy);
    }
    if (!d->order_only) w.must_remake = copy;
    p = follow_merged(p);
    w.running |= chain_is_running(p);
    if (stop_after_failure(w)) return;
    // Marks are only set when nothing is running. A prerequisite that was missing before is marked
    // even if it is still missing.
    if (!w.running) {
      file_timestamp now = file_mtime(p, true);
      d->marks = (now != old || old == timestamp_missing) ? 1 : 0;
    }
    link = &d->next;
  }
}

}  // namespace

void walk_prerequisites(target_walk &w) {
  // Also-made files' prerequisites fold into the same walk, so their status and running flags
  // count for the target.
  walk_list(w, &w.target->prereqs);
  for (prereq_link *also = w.target->links().also_makes; also;
       also = also->next)
    walk_list(w, &follow_merged(also->file)->prereqs);
}

void walk_intermediate_prerequisites(target_walk &w) {
  file *target = w.target;
  for (prereq_link *d = target->prereqs; d; d = d->next) {
    file *p = follow_merged(d->file);
    if (!p->intermediate) continue;
    file_timestamp old = file_mtime(p, true);
    p = follow_merged(p);
    p->parent = target;
    {
      dontcare_scope scope(p, target);
      // Visited again in this pass even when it was looked at already.
      p->considered = !update_engine.pass_marker;
      w.status_deps |= update_target(p, w.depth + 1);
    }
    w.running |= chain_is_running(p);
    if (stop_after_failure(w)) return;
    if (!w.running)
      d->marks = (p->phony && p->recipe) || file_mtime(p, true) != old;
  }
}

void compare_prerequisite_times(target_walk &w) {
  file *target = w.target;
  for (prereq_link *d = target->prereqs; d; d = d->next) {
    file *p = follow_merged(d->file);
    file_timestamp t = file_mtime(p, true);
    p = follow_merged(p);
    if (!d->order_only) {
      if (t == timestamp_missing && !p->intermediate) w.must_remake = true;
      w.deps_changed |= d->marks != 0;
    }
    // deps_changed has already read the old marks. From here on, marks mean "newer than the
    // target": with this_time 100 and t 150 the link is marked. Every link is marked when the
    // target is missing.
    if (w.noexist || t > w.this_time) d->marks = 1;
    if (w.noexist) continue;
    const unsigned depth = w.depth + 1;
    if (d->order_only)
      debug_print(debug_verbose, depth,
                  "Prerequisite '%s' is order-only for target '%s'.\n", p->name,
                  target->name);
    else if (t == timestamp_missing)
      debug_print(debug_basic, depth,
                  "Prerequisite '%s' of target '%s' does not exist.\n", p->name,
                  target->name);
    else if (d->marks)
      debug_print(debug_basic, depth,
                  "Prerequisite '%s' is newer than target '%s'.\n", p->name,
                  target->name);
    else
      debug_print(debug_verbose, depth,
                  "Prerequisite '%s' is older than target '%s'.\n", p->name,
                  target->name);
  }
}
