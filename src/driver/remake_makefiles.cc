// The makefile phase: the makefiles read are goals of their own, updated
// with the makefiles' own rules; remaking any of them means the rules just
// read are stale, so the program starts again.
#include "driver/remake_makefiles.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/driver_state.h"
#include "driver/makeflags.h"
#include "driver/restart.h"
#include "exec/job.h"
#include "graph/file.h"
#include "output/messages.h"
#include "read/read_makefile.h"
#include "read/reader_state.h"
#include "support/host/file_time.h"
#include "support/host/host.h"
#include "support/member_name.h"
#include "support/memory.h"
#include "support/settings.h"
#include "update/update.h"

namespace {

// One makefile as a goal, with its time before the update.
struct makefile_goal {
  const makefile_record *record;
  file *target;
  file_timestamp time_before;
  uint64_t stamp_before;  // read_change_stamp before the update, or 0
  bool dont_care;         // its absence is no error
};

enum class phase_outcome { go_on, restart, stop };

// A double-colon record with a recipe and no prerequisites is remade on
// every run, so a makefile made by one would restart for ever: the record,
// or null.
file *looping_record(file *f) {
  for (file *r = f->links().double_colon_head; r; r = r->links().chain_next)
    if (r->recipe && !r->prereqs) return r;
  return nullptr;
}

file *makefile_file(const makefile_record *record) {
  return follow_merged(file_find_or_enter(record->name));
}

// A makefile's time before the update: the one the reader took when it
// opened the file, where it has one for this very name (not a file found
// through the search paths since, or an archive member), else its status.
file_timestamp makefile_time(const makefile_record *record, file *f) {
  if (f->mtime == timestamp_unknown && record->time_known &&
      f->name == record->name &&
      !split_archive_member(f->name, nullptr, nullptr))
    note_mtime(f, timestamp_from_seconds(f->name, record->seconds,
                                         record->nanoseconds));
  return file_mtime(f, false);
}

// The finer stamp of a makefile's last change, where its modification
// time is whole seconds; 0 (nothing to compare) where that time is already
// as fine as the file system keeps it: one status call per makefile less.
uint64_t change_stamp(const file *f) {
  return host().one_second_times ? read_change_stamp(f->name) : 0;
}

// The makefiles to update, in list order; those that might loop are left
// out and taken off makefiles_read.
std::vector<makefile_goal> collect_makefiles() {
  std::vector<makefile_goal> goals;
  size_t count = 0;
  for (const makefile_record *r = makefiles_read; r; r = r->next) ++count;
  goals.reserve(count);
  makefile_record **link = &makefiles_read;
  while (makefile_record *record = *link) {
    file *f = makefile_file(record);
    if (file *loop = looping_record(f)) {
      if (settings.debug_level & debug_verbose) {
        printf("Makefile '%s' might loop; not remaking it.\n", loop->name);
        fflush(stdout);
      }
      *link = record->next;
      free(record);
      continue;
    }
    file_timestamp time = makefile_time(record, f);
    // A loaded object that the system's library search found elsewhere
    // is not a file here that anything could make.
    bool found_elsewhere = f->loaded && time == timestamp_missing;
    goals.push_back({record, f, time, change_stamp(f),
                     record->dont_care || found_elsewhere});
    link = &record->next;
  }
  return goals;
}

// The goal links in one allocation, freed with free(): update_goals works
// on a copy of its own.
prereq_link *goal_list_of(const std::vector<makefile_goal> &goals) {
  if (goals.empty()) return nullptr;
  auto *links =
      static_cast<prereq_link *>(xcalloc(goals.size() * sizeof(prereq_link)));
  for (size_t i = 0; i < goals.size(); ++i) {
    links[i].file = goals[i].target;
    links[i].dontcare = goals[i].dont_care;
    if (i + 1 < goals.size()) links[i].next = &links[i + 1];
  }
  return links;
}

// The makefiles under update_goals: really remade whatever -n, -q and -t
// say (unless named as goals), with -B only in a run that has not
// restarted yet, and with MAKEFLAGS for their recipes built without the
// switches that do not apply to them.
update_result update_makefiles(const std::vector<makefile_goal> &goals) {
  build_makeflags(true, true);
  prereq_link *list = goal_list_of(goals);
  files.always_make_effective =
      settings.always_make && messages.restart_count == 0;
  update_engine.updating_makefiles = true;
  update_result result = update_goals(list);
  update_engine.updating_makefiles = false;
  free(list);
  return result;
}

void forget_makefiles() {
  while (makefile_record *record = makefiles_read) {
    makefiles_read = record->next;
    free(record);
  }
}

// When some makefile failed: which were remade all the same, which failed
// and which were never reached.  *status becomes 2 for a failure.
phase_outcome examine_failure(const std::vector<makefile_goal> &goals,
                              int *status) {
  bool remade = false;
  bool missing = false;
  for (const makefile_goal &goal : goals) {
    file *f = follow_merged(goal.target);
    const bool dont_care = goal.dont_care;
    f->considered = 0;
    if (f->updated) {
      file_timestamp now = file_mtime(f, false);
      if (f->update_result == result_success) {
        remade |= now != goal.time_before;
        continue;
      }
      if (!dont_care) {
        error(nullptr, "Failed to remake makefile '%s'.", f->name);
        *status = 2;
      }
      remade |= now != timestamp_missing && now != goal.time_before;
    } else if (!dont_care && (goal.record->marks & read_included)) {
      error(nullptr, "Included makefile '%s' was not found.",
            goal.record->name);
    } else if (!dont_care) {
      error(nullptr, "Makefile '%s' was not found", goal.record->name);
      missing = true;
    }
  }
  forget_makefiles();
  if (remade) return phase_outcome::restart;
  return missing ? phase_outcome::stop : phase_outcome::go_on;
}

// Whether a makefile that existed was rewritten by its recipe although its
// time did not move: where times are whole seconds, a rewrite within the
// same second looks like no change, yet the rules read are stale.  When no
// recipe ran since `recipes_before`, nothing was rewritten.
bool rewritten_within_tick(const std::vector<makefile_goal> &goals,
                           unsigned long recipes_before) {
  if (jobs.recipes_started == recipes_before) return false;
  for (const makefile_goal &goal : goals) {
    file *f = follow_merged(goal.target);
    if (!f->updated || f->update_result != result_success ||
        f->command_line_target || goal.stamp_before == 0)
      continue;
    uint64_t now = read_change_stamp(f->name);
    if (now != 0 && now != goal.stamp_before) return true;
  }
  return false;
}

}  // namespace

int remake_makefiles() {
  const int saved_debug = settings.debug_level;
  // Without the makefiles letter the makefile phase is traced not at all.
  if (!(saved_debug & debug_makefiles)) settings.debug_level = 0;
  if (settings.debug_level & debug_basic) {
    printf("Updating makefiles....\n");
    fflush(stdout);
  }
  std::vector<makefile_goal> goals = collect_makefiles();
  int status = 0;
  phase_outcome outcome = phase_outcome::go_on;
  const unsigned long recipes_before = jobs.recipes_started;
  switch (update_makefiles(goals)) {
    case result_success:
      outcome = phase_outcome::restart;
      break;
    case result_failed:
      outcome = examine_failure(goals, &status);
      break;
    default:
      if (rewritten_within_tick(goals, recipes_before))
        outcome = phase_outcome::restart;
      break;
  }
  if (outcome == phase_outcome::restart) restart_program();
  settings.debug_level = saved_debug;
  if (outcome == phase_outcome::stop) finish_and_exit(2);
  return status;
}
