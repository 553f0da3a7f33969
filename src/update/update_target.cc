// Updating one file: pruning files already visited in this pass, walking a
// double-colon chain, and the decision procedure for one record.
#include <cstring>
#include <string>

#include "output/debug_print.h"
#include "update/target_walk.h"

unsigned update_target(file *f, unsigned depth) {
  file *head = chain_head(f);
  const unsigned marker = update_engine.pass_marker;
  // A file that failed while it was don't-care is visited again, so the
  // diagnostic held back then is printed now.
  bool held_back = head->updated && head->update_result > result_none &&
                   !head->dontcare && head->diagnostic_suppressed;
  if (head->considered == marker && !held_back) {
    debug_print(debug_verbose, depth, "Pruning file '%s'.\n", f->name);
    return head->command_state == state_finished ? head->update_result : 0;
  }
  unsigned status = 0;
  file *r = head;
  for (; r; r = r->links().chain_next) {
    r->considered = marker;
    status |= update_single_target(r, depth);
    r = follow_merged(r);
    if (status != 0 && !settings.keep_going) return status;
    if (r->command_state == state_running ||
        r->command_state == state_deps_running) {
      status = 0;
      break;
    }
  }
  // The rest of a double-colon chain waits for the running rule, but its
  // prerequisites are made meanwhile.
  if (f->links().double_colon_head) {
    for (; r; r = r->links().chain_next) {
      r->considered = marker;
      for (prereq_link *d = r->prereqs; d; d = d->next)
        if (d->file) status |= update_target(d->file, depth + 1);
    }
  }
  return status;
}

namespace {

// Returns true when the state already answers; *status then holds it.
bool answered_by_state(file *f, unsigned depth, unsigned *status) {
  if (f->updated) {
    if (f->update_result > result_none) {
      debug_print(debug_verbose, depth,
                  "Recently tried and failed to update file '%s'.\n", f->name);
      if (f->diagnostic_suppressed && !f->dontcare) report_no_rule(f);
      *status = f->update_result;
    } else {
      debug_print(debug_verbose, depth, "File '%s' was considered already.\n",
                  f->name);
      *status = 0;
    }
    return true;
  }
  switch (f->command_state) {
    case state_not_started:
    case state_deps_running:
      return false;
    case state_running:
      debug_print(debug_verbose, depth, "Still updating file '%s'.\n", f->name);
      *status = 0;
      return true;
    case state_finished:
      debug_print(debug_verbose, depth, "Finished updating file '%s'.\n",
                  f->name);
      *status = f->update_result;
      return true;
  }
  fatal(nullptr, "INTERNAL: command_state %u of '%s' is out of range",
        static_cast<unsigned>(f->command_state), f->name);
}

// The prerequisites could not be made: the target fails with them.  Under
// -q a prerequisite that is merely out of date keeps its result_question,
// so the question's answer (status 1) is not turned into an error.
unsigned give_up(target_walk &w) {
  file *f = w.target;
  f->update_result =
      w.status_deps == result_question ? result_question : result_failed;
  finish_target(f);
  debug_print(debug_verbose, w.depth, "Giving up on target file '%s'.\n",
              f->name);
  if (w.depth == 0 && settings.keep_going && !settings.just_print &&
      !settings.question)
    error(nullptr, "Target '%s' not remade because of errors.", f->name);
  return w.status_deps;
}

bool names_differ(const file *f) { return strcmp(f->name, f->hname()) != 0; }

// Not remade: the file is up to date, and a name found through the search
// paths is adopted.
unsigned keep_target(target_walk &w) {
  file *f = w.target;
  if (settings.debug_level & debug_verbose) {
    std::string via;
    if (names_differ(f))
      via = std::string("; using VPATH name '") + f->hname() + "'";
    debug_print(debug_verbose, w.depth, "No need to remake target '%s'%s.\n",
                f->name, via.c_str());
  }
  finish_target(f);
  for (file *r = f; r; r = r->links().chain_next) {
    r->name = r->hname();
    r->set_hname(r->name);
  }
  return 0;
}

unsigned remake(target_walk &w) {
  file *f = w.target;
  debug_print(debug_basic, w.depth, "Must remake target '%s'.\n", f->name);
  if (names_differ(f)) {
    debug_print(debug_basic, 0, "  Ignoring VPATH name '%s'.\n", f->hname());
    f->ignore_vpath = 1;
  }
  remake_target(f);
  if (f->command_state != state_finished) {
    debug_print(debug_verbose, w.depth, "Recipe of '%s' is being run.\n",
                f->name);
    return 0;
  }
  static const char *const outcome[] = {
      "Successfully remade target file '%s'.\n", nullptr,
      "Target file '%s' needs to be remade under -q.\n",
      "Failed to remake target file '%s'.\n"};
  if (const char *text = outcome[f->update_result & 3])
    debug_print(debug_basic, w.depth, text, f->name);
  f->updated = 1;
  return f->update_result;
}

bool decide_remake(const target_walk &w) {
  const file *f = w.target;
  const bool always = files.always_make_effective;
  if (f->links().double_colon_head && !f->prereqs) {
    debug_print(debug_basic, w.depth,
                "Target '%s' is double-colon and has no prerequisites.\n",
                f->name);
    return true;
  }
  if (!w.noexist && f->is_target && !w.deps_changed && !f->recipe && !always) {
    debug_print(debug_verbose, w.depth,
                "No recipe for '%s' and no prerequisites actually changed.\n",
                f->name);
    return false;
  }
  if (w.must_remake) return true;
  if (f->recipe && always) {
    debug_print(debug_verbose, w.depth,
                "Making '%s' due to always-make flag.\n", f->name);
    return true;
  }
  return false;
}

}  // namespace

unsigned update_single_target(file *f, unsigned depth) {
  debug_print(debug_verbose, depth, "Considering target file '%s'.\n", f->name);
  unsigned answer = 0;
  if (answered_by_state(f, depth, &answer)) return answer;

  file *given = f;
  f->diagnostic_suppressed = f->dontcare;
  chain_head(f)->in_progress = 1;

  target_walk w;
  w.depth = depth;
  w.this_time = file_mtime(f, true);
  f = follow_merged(f);
  w.target = f;
  w.noexist = w.this_time == timestamp_missing;
  // A date kept in whole seconds (an archive member's) stands for any
  // moment of its second: a prerequisite changed within that second, such
  // as the object just put into the archive, is not newer than it.
  if (f->low_resolution_time && w.this_time >= timestamp_first_existing &&
      w.this_time < timestamp_newest - timestamp_ticks_per_second)
    w.this_time += timestamp_ticks_per_second - 1;
  if (w.noexist)
    debug_print(debug_basic, depth + 1, "File '%s' does not exist.\n", f->name);
  w.must_remake = w.noexist;

  find_recipe(f, depth, "Using default recipe for '%s'.\n");
  walk_prerequisites(w);
  if (w.must_remake || files.always_make_effective)
    walk_intermediate_prerequisites(w);

  chain_head(follow_merged(f))->in_progress = 0;
  chain_head(given)->in_progress = 0;
  debug_print(debug_verbose, depth + 1,
              "Finished prerequisites of target file '%s'.\n", f->name);

  if (w.running) {
    file_set_command_state(f, state_deps_running);
    debug_print(debug_verbose, depth,
                "The prerequisites of '%s' are being made.\n", f->name);
    return 0;
  }
  if (w.status_deps != 0) return give_up(w);
  if (f->command_state == state_deps_running)
    file_set_command_state(f, state_not_started);

  compare_prerequisite_times(w);
  return decide_remake(w) ? remake(w) : keep_target(w);
}
