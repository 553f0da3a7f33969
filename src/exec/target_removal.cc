// Removing half-made targets: after a recipe failed under .DELETE_ON_ERROR,
// died by a signal, or the program was interrupted, a target file the
// recipe had changed is deleted so that a later run does not take it for
// up to date.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/recipe.h"
#include "graph/automatic_variables.h"
#include "graph/file.h"
#include "output/messages.h"
#include "support/member_name.h"

namespace {

// An archive member is never deleted (that would mean rewriting the
// archive); a member whose date moved is only reported.
void check_archive_member(file *f, const char *on_behalf_of,
                          const std::string &archive,
                          const std::string &member) {
  int64_t seconds = 0;
  if (!archive_hooks.archive_member_date ||
      !archive_hooks.archive_member_date(archive.c_str(), member.c_str(),
                                         &seconds))
    return;
  if (f->mtime >= timestamp_first_existing &&
      seconds == timestamp_seconds(f->mtime))
    return;
  if (on_behalf_of)
    error(nullptr, "*** [%s] Archive member '%s' may be bogus; not deleted",
          on_behalf_of, f->name);
  else
    error(nullptr, "*** Archive member '%s' may be bogus; not deleted",
          f->name);
}

// True when the file exists as a regular file whose time differs from the
// one known before the recipe ran.
bool changed_regular_file(file *f) {
  int64_t seconds = 0;
  long nanoseconds = 0;
  if (!regular_file_time(f->name, &seconds, &nanoseconds)) return false;
  return timestamp_from_seconds(f->name, seconds, nanoseconds) != f->mtime;
}

}  // namespace

void remove_target_file(file *f, const char *on_behalf_of) {
  if (f->precious || f->phony) return;
  std::string archive, member;
  if (split_archive_member(f->name, &archive, &member)) {
    check_archive_member(f, on_behalf_of, archive, member);
    return;
  }
  if (!changed_regular_file(f)) return;
  if (on_behalf_of)
    error(nullptr, "*** [%s] Deleting file '%s'", on_behalf_of, f->name);
  else
    error(nullptr, "*** Deleting file '%s'", f->name);
  if (unlink(f->name) != 0 && errno != ENOENT)
    error_with_errno("unlink: ", f->name);
}

void remove_child_targets(child *c) {
  if (c->targets_removed) return;
  remove_target_file(c->file, nullptr);
  for (prereq_link *d = c->file->links().also_makes; d; d = d->next)
    if (d->file) remove_target_file(d->file, c->file->name);
  c->targets_removed = 1;
}
