// Target- and pattern-specific variables: «targets: assignment» lines, the
// pattern-specific assignment list, and the scope chain of each file (own
// set, matching pattern-specific set, then the parent's chain).
#pragma once

#include "output/location.h"
#include "vars/variable.h"

struct file;
struct name_item;

// Records «targets: [prefixes] assignment»: names with an unescaped '%' as
// pattern-specific assignments, the others in their file's own set.  Takes
// over `targets`; `text` may be modified.
void record_target_variable(name_item *targets, char *text,
                            variable_origin origin, unsigned prefix_bits,
                            const makefile_location *where);

// A new pattern-specific record for the permanent text `pattern` (its '%'
// at `percent`), linked into vars.pattern_assignment_list: shortest patterns
// first, equal lengths in the order written.
pattern_assignment *add_pattern_assignment(const char *pattern,
                                           const char *percent);
// The first record after `previous` (null: from the start) whose pattern
// matches `name`, or null.
pattern_assignment *next_matching_pattern_assignment(
    const pattern_assignment *previous, const char *name);

// Builds f's scope chain.  While `reading`, pattern-specific variables are
// not searched yet (the makefiles may still add some).
void build_file_scope(file *f, bool reading);

// Installs record_target_variable as the reader's hook.
void install_target_variable_hooks();
