// Pieces shared by the files of the update engine.
#pragma once
#include <string>

#include "output/messages.h"
#include "support/settings.h"
#include "update/update.h"

// True when some record of f's double-colon chain (or f alone) has its
// recipe or its prerequisites' recipes running.
bool chain_is_running(file *f);

// Implicit rule search for a file without a recipe, once per file, then
// .DEFAULT's recipe for a non-target that still has none.  `default_text`
// is the debug line naming the fallback ("Using default recipe for '%s'.\n"
// or the "commands" form).
void find_recipe(file *f, unsigned depth, const char *default_text);

// The settings that goal updating turns off while it remakes makefiles.
struct pretend_switches {
  int question;
  int touch;
  int just_print;
};
pretend_switches save_pretend_switches();
void restore_pretend_switches(const pretend_switches &saved);
