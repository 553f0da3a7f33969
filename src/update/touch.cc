// Touching a target under -t instead of running its recipe.
#include <string>

#include "support/file_system_changes.h"
#include "support/host/file_time.h"
#include "update/update_internal.h"

enum update_result touch_target(file *f) {
  if (!settings.silent) message(false, "touch %s", f->name);
  // Under -n the "touch NAME" line is still printed, but no file changes and the target counts as
  // made.
  if (settings.just_print) return result_success;
  // An archive member is touched through the archive hook, and that hook's result is returned as
  // it stands.
  if (archive_hooks.touch_archive_member &&
      split_archive_member(f->name, nullptr, nullptr))
    return archive_hooks.touch_archive_member(f->name);
  // A non-null result names the failing step, which goes into the "touch: STEP: " prefix of the
  // error.
  if (const char *step = rewrite_first_byte(f->name)) {
    std::string prefix = std::string("touch: ") + step + ": ";
    error_with_errno(prefix.c_str(), f->name);
    return result_failed;
  }
  note_file_system_change();
  return result_success;
}
