// The lines that report a failed recipe command: where the recipe was
// defined, then the target with the exit status or the signal.
#include <cstdio>
#include <string>

#include "exec/job.h"
#include "exec/job_internal.h"
#include "graph/file.h"
#include "output/messages.h"
#include "output/output.h"
#include "support/settings.h"

// Builds the two failure lines, which report_child_failure prints into the child's output. The
// location line names the recipe's file and line, or "<builtin>" when the recipe has no file name.
// The error line gives the signal's description, plus " (core dumped)", when a signal ended the
// command, else the exit code: exit 2 for target all gives "*** [all] Error 2", or "[all] Error 2
// (ignored)" when ignored.
failure_lines format_child_failure(const char *recipe_file,
                                   unsigned long recipe_line,
                                   const char *target, int exit_code,
                                   int signal_number, bool core_dumped,
                                   bool ignored) {
  const char *prefix = ignored ? "" : "*** ";
  const char *suffix = ignored ? " (ignored)" : "";
  std::string where = "<builtin>";
  if (recipe_file)
    where = std::string(recipe_file) + ":" + std::to_string(recipe_line);
  failure_lines lines;
  lines.location_line = where + ": recipe for target '" + target + "' failed";
  lines.error_line = std::string(prefix) + "[" + target + "] ";
  if (signal_number != 0) {
    lines.error_line += signal_description(signal_number);
    if (core_dumped) lines.error_line += " (core dumped)";
  } else {
    lines.error_line += "Error " + std::to_string(exit_code);
  }
  lines.error_line += suffix;
  return lines;
}

void report_child_failure(child *c, int exit_code, int signal_number,
                          bool core_dumped, bool ignored) {
  // Only ignored failures are silenced by -s.
  if (ignored && settings.silent) return;
  const commands *recipe = c->file->recipe;
  failure_lines lines = format_child_failure(
      recipe->location.file_name, recipe->location.line_number, c->file->name,
      exit_code, signal_number, core_dumped, ignored);
  // Both lines go where the child's command output goes, so under -O they stay with it; clearing
  // current_output afterwards keeps later messages out of that record.
  current_output = &c->output;
  message(false, "%s", lines.location_line.c_str());
  error(nullptr, "%s", lines.error_line.c_str());
  current_output = nullptr;
}
