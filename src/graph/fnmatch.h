// Shell-style wildcard matching of one name against one pattern: '*', '?',
// bracket expressions «[a-z]», «[!x]» and «[^x]».  Both hosts share this
// matcher so wildcards behave the same everywhere.
#pragma once
#include "support/host/host.h"

enum fnmatch_flags : unsigned {
  fnm_pathname = 1,  // wildcards and brackets never match a separator
  fnm_noescape = 2,  // '\' is an ordinary character
  fnm_period = 4,    // a leading '.' (of the name, or of a component with
                     // fnm_pathname) is matched only by a literal '.'
};

// True when `name` matches `pattern`.  A '\' quotes the next pattern
// character unless fnm_noescape is given or the host separates directories
// with '\' (there it is a separator).
bool fnmatch_matches(const char *pattern, const char *name, unsigned flags);
bool fnmatch_matches_on(const host_conventions &conventions,
                        const char *pattern, const char *name, unsigned flags);
// True when the text holds '*', '?' or a '[' closed by a later ']'; with
// `quoting`, a '\' makes the next character ordinary.
bool has_wildcard_syntax(const char *text, bool quoting);
