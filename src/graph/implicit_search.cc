// Implicit rule search: the candidates that match the name are tried in
// order, first with prerequisites that exist or are mentioned, then again
// allowing prerequisites that other rules can make as intermediate files.
#include "graph/implicit_search.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "driver/settings.h"
#include "graph/implicit_search_internal.h"
#include "update/update.h"

void implicit_debug(unsigned depth, const char *format, ...) {
  if (!(settings.debug_level & debug_implicit)) return;
  for (unsigned i = 0; i < depth; ++i) putchar(' ');
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}

namespace {

// «archive(member)»: a '(' after the first character, a final ')', and
// something between them.
bool is_archive_member_name(const char *name) {
  const char *open = strchr(name, '(');
  size_t length = strlen(name);
  return open && open != name && name[length - 1] == ')' &&
         open + 1 < name + length - 1;
}

// Recomputes the current candidate's stem into search.stem; false (with
// the debug line) when it is too long.
bool take_stem(implicit_search &search) {
  const rule_candidate &c = *search.current;
  target_match match;
  match_target_pattern(search.name, search.length, search.directory_length,
                       c.r, c.target_index, host(), &match);
  if (match.stem_length > max_stem_length) {
    implicit_debug(search.depth, "Stem too long: '%.*s'.\n",
                   static_cast<int>(match.stem_length), match.stem);
    return false;
  }
  implicit_debug(search.depth, "Trying pattern rule with stem '%.*s'.\n",
                 static_cast<int>(match.stem_length), match.stem);
  memcpy(search.stem, match.stem, match.stem_length);
  search.stem[match.stem_length] = '\0';
  search.stem_length = match.stem_length;
  return true;
}

// Tries the current candidate; true when it was applied.
bool try_candidate(implicit_search &search) {
  if (!take_stem(search)) return false;
  rule *r = search.current->r;
  search.slots.clear();
  if (!r->prereqs) {
    apply_rule(search);
    return true;
  }
  file *f = search.target;
  const char *saved_stem = f->stem;
  f->stem = search.stem;
  r->in_use = true;
  bool fits = try_rule_prerequisites(search);
  f->stem = saved_stem;
  r->in_use = false;
  if (fits) {
    apply_rule(search);
    return true;
  }
  discard_slots(search);
  return false;
}

bool try_candidates(implicit_search &search) {
  for (int pass = 0; pass < 2; ++pass) {
    search.allow_intermediates = pass == 1;
    for (rule_candidate &c : search.candidates) {
      if (!c.r) continue;
      if (search.allow_intermediates && c.r->terminal) continue;
      search.current = &c;
      if (try_candidate(search)) return true;
    }
  }
  return false;
}

}  // namespace

bool search_pattern_rules(file *f, bool archive, unsigned depth,
                          unsigned level) {
  implicit_search search;
  search.target = f;
  search.depth = depth;
  search.level = level;
  search.name = archive ? strchr(f->name, '(') : f->name;
  search.length = strlen(search.name);
  search.directory_length =
      archive || is_archive_member_name(search.name)
          ? 0
          : directory_part_length(search.name, search.length, host());
  if (!collect_candidates(search)) return false;
  return try_candidates(search);
}

bool find_implicit_rule(file *f, unsigned depth) {
  implicit_debug(depth, "Looking for an implicit rule for '%s'.\n", f->name);
  if (search_pattern_rules(f, false, depth, 0)) return true;
  if (!is_archive_member_name(f->name)) return false;
  implicit_debug(depth, "Looking for archive-member implicit rule for '%s'.\n",
                 f->name);
  return search_pattern_rules(f, true, depth, 0);
}

void install_implicit_rule_search() {
  engine_hooks.implicit_rule_search = find_implicit_rule;
}
