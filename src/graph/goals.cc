// Files the driver enters itself, and the choice of the goals.
#include "graph/goals.h"

#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "support/char_class.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/text.h"
#include "vars/expand.h"
#include "vars/name_sequence.h"
#include "vars/variable.h"

namespace {

// The record of `name`, entered when new.  A name that heads a double-colon
// chain is found, not given a new record of the chain.
file *find_or_enter(const char *name) {
  const char *interned = strcache_intern(name);
  file *f = file_lookup(interned);
  return f ? f : file_enter(interned);
}

prereq_link *goal_link(file *f) {
  prereq_link *link = new_prereq_link();
  link->file = f;
  return link;
}

// Sets both the current and the pre-update time to `time`, and marks the record updated and
// finished successfully, so nothing tries to remake it; -o passes timestamp_very_old here.
void mark_finished(file *f, file_timestamp time) {
  f->updated = 1;
  f->mtime = time;
  f->mtime_before_update = time;
  f->update_result = result_success;
  f->command_state = state_finished;
}

}  // namespace

prereq_link *enter_command_line_goals(const string_list *names) {
  prereq_link *head = nullptr;
  // `tail` points at the next field of the last link (at `head` at first), so each goal is
  // appended in place and the list keeps the order of `names`; null `names` gives a null list.
  prereq_link **tail = &head;
  for (unsigned i = 0; names && i < names->count; ++i) {
    file *f = find_or_enter(names->list[i]);
    f->command_line_target = 1;
    *tail = goal_link(f);
    tail = &(*tail)->next;
  }
  return head;
}

prereq_link *default_goal_list() {
  variable *v = find_variable(".DEFAULT_GOAL", 13);
  if (!v || !v->value) return nullptr;
  char *value =
      v->recursive ? expand_to_new(v->value, nullptr) : xstrdup(v->value);
  prereq_link *goal = nullptr;
  if (*value) {
    // A value that is already a file's name is taken whole; only otherwise is it split into names.
    if (file *f = file_lookup(value)) {
      goal = goal_link(f);
    } else {
      char *cursor = value;
      auto *names = static_cast<name_item *>(
          parse_name_sequence(&cursor, sizeof(name_item), cc_end, nullptr, 0));
      // Two or more names are fatal; a value of blanks alone parses to no name and leaves `goal`
      // null.
      if (names && names->next)
        fatal(nullptr, ".DEFAULT_GOAL contains more than one target");
      if (names) goal = goal_link(file_enter(names->name));
      free_chain(names);
    }
  }
  free(value);
  return goal;
}

prereq_link *choose_goal_list(prereq_link *command_line_goals,
                              bool any_makefile_read) {
  // Command-line goals win over .DEFAULT_GOAL; the error wording depends only on whether a
  // makefile was read.
  if (command_line_goals) return command_line_goals;
  if (prereq_link *goal = default_goal_list()) return goal;
  if (!any_makefile_read)
    fatal(nullptr, "No targets specified and no makefile found");
  fatal(nullptr, "No targets");
}

file *enter_default_file() {
  files.default_file = find_or_enter(".DEFAULT");
  return files.default_file;
}

file *enter_finished_file(const char *name) {
  file *f = find_or_enter(name);
  f->updated = 1;
  // Cleared so the record counts as an ordinary finished file whatever an earlier entry of the
  // same name set.
  f->intermediate = 0;
  f->dontcare = 0;
  f->update_result = result_success;
  f->command_state = state_finished;
  return f;
}

void mark_old_files(const string_list *names) {
  for (unsigned i = 0; names && i < names->count; ++i)
    mark_finished(find_or_enter(names->list[i]), timestamp_very_old);
}

void mark_new_files(const string_list *names) {
  for (unsigned i = 0; names && i < names->count; ++i) {
    // Unlike mark_old_files, the record is not marked updated or finished; only its times change.
    file *f = find_or_enter(names->list[i]);
    f->mtime = timestamp_newest;
    f->mtime_before_update = timestamp_newest;
  }
}
