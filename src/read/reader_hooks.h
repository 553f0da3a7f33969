// Services the reader hands lines on to, provided by later subsystems.  Each
// owner installs its function at start-up; a null hook means the service is
// not linked in yet, and the behaviour without it is noted at each hook.
#pragma once

#include "output/location.h"
#include "vars/variable.h"

struct name_item;
struct rule_record;

struct reader_hooks {
  // «vpath [pattern [directories]]»: either may be null.  The pattern is a
  // heap copy the hook takes over.  Without it the line has no effect.
  void (*vpath_directive)(char *pattern, const char *directories);
  // «load names» / «-load names» with the rest of the line unexpanded.
  // Without it "load" stops with the load failure; "-load" does nothing.
  void (*load_directive)(const char *text, bool no_error,
                         const makefile_location *where);
  // «targets: [prefixes] assignment»; the hook takes over the targets.
  // Without it the line has no effect.
  void (*record_target_variable)(name_item *targets, char *text,
                                 variable_origin origin, unsigned prefix_bits,
                                 const makefile_location *where);
  // A rule with its recipe, collected from the makefile; the hook takes
  // over the heap record.  Without it the rule is dropped.
  void (*record_rule)(rule_record *rule);
  // Whether a target is a suffix of .SUFFIXES not beginning with '.', or two
  // suffixes joined (a suffix rule): such a target is never the default
  // goal.  Without it no name counts.
  bool (*is_suffix_rule_name)(const char *name);
  // Whether a file of that name exists under exactly that letter case (the
  // directory cache), so that a default makefile is read under the name it
  // has on disk.  Without it a file-status query decides, which ignores
  // case on Windows.
  bool (*file_exists)(const char *name);
};

extern reader_hooks read_hooks;
