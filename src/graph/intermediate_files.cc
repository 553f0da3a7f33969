// Removing the intermediate files that were made during the run: at the
// normal end (with an "rm" line naming them) and on a fatal signal.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "graph/file.h"
#include "output/messages.h"
#include "support/settings.h"

namespace {

bool is_candidate(const file *f) {
  return f->intermediate && (!f->precious || f->dontcare) && !f->secondary &&
         !f->command_line_target && f->update_result != result_none;
}

struct removal_report {
  int signal;
  bool announced = false;  // "Removing intermediate files..." printed
  bool named_any = false;  // the "rm" line has begun
};

void report_removal(removal_report *report, const file *f) {
  if (report->signal) {
    error(nullptr, "*** Deleting intermediate file '%s'", f->name);
    return;
  }
  if (!report->announced) {
    report->announced = true;
    if (settings.debug_level & debug_basic) {
      fputs("Removing intermediate files...\n", stdout);
      fflush(stdout);
    }
  }
  if (settings.silent) return;
  fputs(report->named_any ? " " : "rm ", stdout);
  fputs(f->name, stdout);
  fflush(stdout);
  report->named_any = true;
}

void remove_one(removal_report *report, const file *f) {
  int status = 0;
  int saved_errno = 0;
  if (!settings.just_print) {
    status = unlink(f->name);
    saved_errno = errno;
    if (status != 0 && saved_errno == ENOENT) return;
  }
  if (f->dontcare) return;
  report_removal(report, f);
  if (status != 0) {
    errno = saved_errno;
    error_with_errno("unlink: ", f->name);
  }
}

}  // namespace

void remove_intermediate_files(int signal) {
  if (settings.question || settings.touch || files.all_secondary ||
      (signal && settings.just_print) || !files.table.slots)
    return;
  removal_report report{signal};
  for_each_file_record(true, [&report](const file *f) {
    if (is_candidate(f)) remove_one(&report, f);
  });
  if (!signal && report.named_any) {
    putchar('\n');
    fflush(stdout);
  }
}
