// The update engine: walks the goals' prerequisite graph depth first,
// decides from modification times which files must be remade, hands those
// to job control, and records the outcome of every file in its
// update_result and command_state.  Also the modification-time lookups and
// touching that the decisions rest on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "graph/file.h"
#include "output/messages.h"
#include "support/member_name.h"

// ---- Services of other subsystems -------------------------------------------

// The file database's searches, installed by the driver at start-up (the
// tests put stand-ins in).  The behaviour without a hook is noted at each.
struct update_hooks {
  // Implicit rule search for `f` (debug lines indented by `depth`): true
  // when a rule was found and `f` was given its recipe and prerequisites.
  // Without it: no rule is ever found.
  bool (*implicit_rule_search)(file *f, unsigned depth);
  // Search-path lookup of a name that does not exist as given: the found
  // name (interned) or null.  `time_out` receives the time the search paths
  // learnt for it, or 0.  Without it: nothing is found.
  const char *(*search_path_find)(const char *name, file_timestamp *time_out);
  // True when the first `directory_length` characters of `found_name`
  // name one of the GPATH directories.  Without it: never.
  bool (*in_gpath)(const char *found_name, size_t directory_length);
  // Library search for a name "-lNAME" that the search paths did not find:
  // the found name (interned) or null; `time_out` (may be null) receives
  // its time.  Without it: nothing is found.
  const char *(*search_library)(const char *name, file_timestamp *time_out);
};
extern update_hooks engine_hooks;

// ---- State ------------------------------------------------------------------

// Process-wide state of the update engine.
struct update_engine_state {
  // The current pass's value of file::considered; a file whose flag equals
  // it was already visited in this pass.
  unsigned pass_marker = 0;
  // True only while the makefiles themselves are being updated.
  bool updating_makefiles = false;
  // The last clock reading of the future-time check; the clock is read
  // again only when a file's time lies beyond it.
  file_timestamp future_limit = 0;
  // A file's time lay in the future; the end of the run warns once.
  bool clock_skew_detected = false;
};
extern update_engine_state update_engine;

// ---- Goal updating ----------------------------------------------------------

// Brings every goal of `goal_list` up to date, in passes, until all are
// finished.  The list is copied; the given one is left alone.  Returns the
// combined result: result_question when -q found a goal out of date,
// result_failed on an error, else result_success or result_none.
enum update_result update_goals(const prereq_link *goal_list);

// Updates `f` and, for a double-colon target, every record of its chain.
// Returns the combined status (0 while recipes are still running).
unsigned update_target(file *f, unsigned depth);
// The decision procedure for one record.
unsigned update_single_target(file *f, unsigned depth);
// Updates the prerequisite `f` of a target whose time is `target_time`;
// sets *must_remake when `f` makes the target out of date.  Intermediate
// files are looked through rather than made.
unsigned check_prerequisite(file *f, unsigned depth, file_timestamp target_time,
                            bool *must_remake);
// Runs, touches or gives up on a file whose remaking was decided.
void remake_target(file *f);
// Records that the update of `f` is over.  Job control calls it when the
// file's recipe has ended, with f->update_result set from its outcome.
void finish_target(file *f);
// "No rule to make target ..." for `f`: fatal without -k, an error with it.
void report_no_rule(file *f);

// ---- Modification times and touching ----------------------------------------

// The time of `f`, looking through the search paths (and library search for
// "-lNAME") when `search` is set and the name does not exist.  Stores it in
// f->mtime and along its double-colon chain.  Warns once about a time in
// the future.
file_timestamp get_mtime(file *f, bool search);
// What get_mtime does with the time it found, for a time read elsewhere
// (the reader's, of a makefile it opened): the future-time warning, and
// the time stored along the chain.
void note_mtime(file *f, file_timestamp t);
// f->mtime when known, else get_mtime(f, search).
inline file_timestamp file_mtime(file *f, bool search) {
  return f->mtime != timestamp_unknown ? f->mtime : get_mtime(f, search);
}
// Touches `f` under -t, printing "touch NAME" unless -s; under -n only
// prints.  result_success or result_failed.
enum update_result touch_target(file *f);
// The future-time check of get_mtime on its own: warns when `t` lies
// beyond the clock and sets update_engine.clock_skew_detected.
void check_future_time(const char *name, file_timestamp t);
// Prints "warning:  Clock skew detected.  Your build may be incomplete."
// when a file with a future time was seen (the driver calls it after the
// goals were updated).
void warn_if_clock_skew();
