// The pass after every makefile is read: second expansion of prerequisites,
// then the special targets whose prerequisites mark files or whose mere
// presence changes a setting.
#include <cstring>

#include "graph/file.h"
#include "read/reader_state.h"
#include "support/settings.h"
#include "vars/variable.h"

namespace {

void expand_all_prerequisites() {
  file *suffixes = file_lookup(".SUFFIXES");
  for (file *r = suffixes; r; r = r->links().chain_next)
    expand_prerequisites(r);
  for_each_file_record(false, [suffixes](file *r) {
    if (suffixes && strcmp(r->name, ".SUFFIXES") == 0) return;
    expand_prerequisites(r);
  });
}

// Applies `mark` to every record of the chain of every prerequisite of
// every record of the special target's chain; `when_empty` runs for a
// record of the chain that has no prerequisites.
void apply_to_prerequisites(const char *special, void (*mark)(file *),
                            void (*when_empty)()) {
  for (file *r = file_lookup(special); r; r = r->links().chain_next) {
    if (!r->prereqs && when_empty) when_empty();
    for (prereq_link *d = r->prereqs; d; d = d->next) {
      if (!d->file) continue;
      for (file *p = chain_head(follow_merged(d->file)); p;
           p = p->links().chain_next)
        mark(p);
    }
  }
}

void mark_all_secondary() {
  for_each_file_record(false, [](file *r) { r->intermediate = 1; });
  files.all_secondary = true;
}

struct marking_target {
  const char *name;
  void (*mark)(file *);
  void (*when_empty)();
};

const marking_target marking_targets[] = {
    {".PRECIOUS", [](file *f) { f->precious = 1; }, nullptr},
    {".LOW_RESOLUTION_TIME", [](file *f) { f->low_resolution_time = 1; },
     nullptr},
    {".PHONY",
     [](file *f) {
       f->phony = 1;
       f->is_target = 1;
       f->mtime = timestamp_missing;
       f->mtime_before_update = timestamp_missing;
     },
     nullptr},
    {".INTERMEDIATE", [](file *f) { f->intermediate = 1; }, nullptr},
    {".SECONDARY",
     [](file *f) {
       f->intermediate = 1;
       f->secondary = 1;
     },
     mark_all_secondary},
};

// The special target when it exists and appeared as a target.
file *special_target(const char *name) {
  file *f = file_lookup(name);
  return f && f->is_target ? f : nullptr;
}

// .IGNORE and .SILENT: per-file recipe flags for their prerequisites, or
// the global setting when they have none.
void apply_recipe_flag(const char *special, uint8_t flag, int *global) {
  file *f = special_target(special);
  if (!f) return;
  bool any = false;
  for (file *r = f; r; r = r->links().chain_next) {
    for (prereq_link *d = r->prereqs; d; d = d->next) {
      any = true;
      if (!d->file) continue;
      for (file *p = chain_head(follow_merged(d->file)); p;
           p = p->links().chain_next)
        p->recipe_flags |= flag;
    }
  }
  if (!any) *global = 1;
}

}  // namespace

void complete_file_database() {
  reader.database_complete = true;
  if (!files.table.slots) file_database_setup();
  if (reader.second_expansion)
    expand_all_prerequisites();
  else
    for_each_file_record(false, [](file *r) { r->in_progress = 0; });

  for (const marking_target &t : marking_targets)
    apply_to_prerequisites(t.name, t.mark, t.when_empty);

  if (special_target(".EXPORT_ALL_VARIABLES")) set_export_all_variables(true);
  apply_recipe_flag(".IGNORE", line_ignore_errors, &settings.ignore_all_errors);
  apply_recipe_flag(".SILENT", line_silent, &settings.silent);
  if (special_target(".NOTPARALLEL")) files.not_parallel = true;
}
