// Second expansion: prerequisite texts written with '$' after
// .SECONDEXPANSION are kept whole while reading and expanded here, per
// target, once every makefile is read, with the target's automatic
// variables in scope.
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/automatic_variables.h"
#include "graph/file.h"
#include "graph/target_variables.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "vars/expand.h"
#include "vars/variable.h"

namespace {

// A static pattern's '%' stands for the stem, which second expansion
// writes as "$*" (every '%', as plain text).
std::string percent_to_stem_reference(const char *text) {
  std::string result;
  for (const char *p = text; *p; ++p) {
    if (*p == '%')
      result += "$*";
    else
      result += *p;
  }
  return result;
}

// The links the text of `link` expands to, resolved.
prereq_link *expand_link(file *f, prereq_link *link, const char *saved_stem) {
  std::string text = link->name;
  if (link->static_pattern) {
    text = percent_to_stem_reference(link->name);
    link->static_pattern = 0;
  }
  if (link->stem) f->stem = link->stem;
  set_automatic_variables(f);
  char *expanded = expand_to_new(text.c_str(), f);
  f->stem = saved_stem;
  prereq_link *fresh = split_prerequisites(expanded);
  free(expanded);
  return enter_prerequisites(fresh, link->stem);
}

}  // namespace

void expand_prerequisites(file *f) {
  const char *saved_stem = f->stem;
  f->in_progress = 0;
  bool scope_ready = false;
  prereq_link **at = &f->prereqs;
  while (prereq_link *link = *at) {
    if (!link->name || !link->needs_second_expansion) {
      at = &link->next;
      continue;
    }
    if (!scope_ready) {
      build_file_scope(f, false);
      scope_ready = true;
    }
    prereq_link *fresh = expand_link(f, link, saved_stem);
    // The expansion may have entered names, but never touches this list
    // itself, so `at` is still the link's place.
    prereq_link *after = link->next;
    free_prereq_link(link);
    if (!fresh) {
      *at = after;
      continue;
    }
    *at = fresh;
    while (fresh->next) fresh = fresh->next;
    fresh->next = after;
    at = &fresh->next;
  }
}
