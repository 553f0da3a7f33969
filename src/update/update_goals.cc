// The goal loop: passes over the goals until every one is finished, letting
// job control start waiting jobs and collect finished children between
// passes.
#include "exec/job.h"
#include "support/interrupt.h"
#include "update/update_internal.h"

namespace {

struct goal_walk {
  pretend_switches saved;
  unsigned status = result_none;
};

// Makefiles are really remade even under -q, -t and -n, unless they were
// named as goals on the command line.
void set_switches_for(const goal_walk &walk, const file *f) {
  if (!update_engine.updating_makefiles) return;
  restore_pretend_switches(walk.saved);
  if (!f->command_line_target) {
    settings.question = 0;
    settings.touch = 0;
    settings.just_print = 0;
  }
}

// Folds the outcome of one record into the walk's status; true when the
// walk must stop here (-q found its answer, or a don't-care makefile was
// remade).
bool note_outcome(goal_walk &walk, prereq_link *g, file *f, unsigned x) {
  if (!(x != 0 || f->updated) || walk.status >= result_question) return false;
  const bool makefiles = update_engine.updating_makefiles;
  if (f->update_result != result_success) {
    walk.status = f->update_result;
    return settings.question && !settings.keep_going && !makefiles;
  }
  file_timestamp t =
      f->mtime != timestamp_unknown ? f->mtime : get_mtime(f, !makefiles);
  if (f->updated && g->marks && t != f->mtime_before_update) {
    if (!(makefiles && (settings.just_print || settings.question)))
      walk.status = result_success;
    if (makefiles && f->dontcare) return true;
  }
  return false;
}

// Updates every record of g's chain; true when the goal is finished.
// *stop is set when the pass must end after this goal.
bool update_one_goal(goal_walk &walk, prereq_link *g, bool *stop) {
  bool any_not_updated = false;
  *stop = false;
  for (file *f = chain_head(follow_merged(g->file)); f;
       f = f->links().chain_next) {
    f->dontcare = g->dontcare;
    unsigned long started = jobs.recipes_started;
    f = follow_merged(f);
    set_switches_for(walk, f);
    unsigned x = update_target(f, update_engine.updating_makefiles ? 1 : 0);
    f = follow_merged(f);
    if (jobs.recipes_started > started) g->marks = 1;
    *stop = note_outcome(walk, g, f, x);
    any_not_updated |= !f->updated;
    f->dontcare = 0;
    if (*stop) break;
  }
  return *stop || !any_not_updated;
}

void report_finished_goal(const prereq_link *g) {
  if (update_engine.updating_makefiles) return;
  file *f = follow_merged(g->file);
  if (f->update_result != result_success || g->marks || settings.silent ||
      settings.question)
    return;
  if (f->phony || !f->recipe)
    message(true, "Nothing to be done for '%s'.", f->name);
  else
    message(true, "'%s' is up to date.", f->name);
}

// One pass over the remaining goals; finished goals leave the list.
void goal_pass(goal_walk &walk, prereq_link **goals) {
  prereq_link **link = goals;
  while (*link) {
    act_on_pending_interrupt();
    prereq_link *g = *link;
    bool stop = false;
    if (!update_one_goal(walk, g, &stop)) {
      link = &g->next;
      continue;
    }
    report_finished_goal(g);
    *link = g->next;
    g->next = nullptr;
    free_prerequisites(g);
    if (stop) return;
  }
  update_engine.pass_marker = !update_engine.pass_marker;
}

}  // namespace

enum update_result update_goals(const prereq_link *goal_list) {
  goal_walk walk;
  walk.saved = save_pretend_switches();
  prereq_link *goals = copy_prerequisites(goal_list);
  for (prereq_link *g = goals; g; g = g->next) g->marks = 0;
  update_engine.pass_marker = 1;
  while (goals) {
    start_deferred_jobs();
    collect_children(true, false);
    goal_pass(walk, &goals);
  }
  if (update_engine.updating_makefiles) restore_pretend_switches(walk.saved);
  return static_cast<enum update_result>(walk.status);
}
