// Suffix rules: the known suffixes (the prerequisites of .SUFFIXES) and the
// conversion of old-style rules such as «.c.o:» into pattern rules once
// every makefile is read.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graph/pattern_rule_intake.h"
#include "graph/rule_intake.h"
#include "graph/rule_store.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "vars/name_sequence.h"
#include "vars/variable.h"

namespace {

const char default_suffix_list[] =
    ".out .a .ln .o .c .cc .C .cpp .p .f .F .m .r .y .l .ym .yl .s .S .mod "
    ".sym .def .h .info .dvi .tex .texinfo .texi .txinfo .w .ch .web .sh "
    ".elc .el";

file *suffixes_record() {
  return files.suffixes_file ? files.suffixes_file : file_lookup(".SUFFIXES");
}

// The recipe of a suffix rule's record, or null.
commands *suffix_rule_recipe(file *f) {
  f = follow_merged(f);
  return f ? f->recipe : nullptr;
}

bool is_separator(char c) {
  return c == '/' || (c == '\\' && host().backslash_separates);
}

// The known suffixes in list order, and for each the later positions whose
// pair «XY» may name a suffix rule.
struct suffix_pairs {
  std::vector<const char *> texts;
  std::vector<std::vector<unsigned>> partners;
};

// Whether every pair «XY» of the list is a key the file table stores as
// written: it starts with '.' and holds no separator, so a lookup neither
// drops a leading "./" nor looks anywhere but at the keys of dot_keys.
bool pairs_are_dot_keys(const std::vector<const char *> &texts) {
  for (const char *t : texts) {
    if (t[0] != '.') return false;
    for (const char *p = t; *p; ++p)
      if (is_separator(*p)) return false;
  }
  return true;
}

// The pairs of known suffixes that name a key of the file table: a suffix
// rule can only be the record of such a key.  Without the index every pair
// is a candidate.
suffix_pairs candidate_pairs(prereq_link *suffixes) {
  suffix_pairs pairs;
  for (prereq_link *s = suffixes; s; s = s->next)
    pairs.texts.push_back(prereq_name(s));
  size_t count = pairs.texts.size();
  pairs.partners.resize(count);
  if (!pairs_are_dot_keys(pairs.texts)) {
    for (unsigned x = 0; x < count; ++x)
      for (unsigned y = 0; y < count; ++y) pairs.partners[x].push_back(y);
    return pairs;
  }
  std::unordered_map<std::string_view, std::vector<unsigned>> positions;
  for (unsigned i = 0; i < count; ++i) positions[pairs.texts[i]].push_back(i);
  std::unordered_set<std::string_view> seen;
  for (const char *key : files.dot_keys) {
    std::string_view text(key);
    if (!seen.insert(text).second) continue;
    for (size_t cut = 1; cut < text.size(); ++cut) {
      auto x = positions.find(text.substr(0, cut));
      if (x == positions.end()) continue;
      auto y = positions.find(text.substr(cut));
      if (y == positions.end()) continue;
      for (unsigned i : x->second)
        for (unsigned j : y->second) pairs.partners[i].push_back(j);
    }
  }
  for (std::vector<unsigned> &list : pairs.partners) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return pairs;
}

// The rules one known suffix X yields: «%X» alone (it keeps match-anything
// rules off names with a known suffix), «%: %X» for a rule «X:», and for
// every other known suffix Y with a rule «XY:», «%Y: %X» (after
// «(%.o): %X» when Y is ".a").  `partners` are the positions of the Ys
// worth a look, in list order.
void convert_suffix(const char *x, const suffix_pairs &pairs,
                    const std::vector<unsigned> &partners) {
  suffix_rule_to_pattern(x, nullptr, nullptr);
  if (commands *recipe = suffix_rule_recipe(file_lookup(x)))
    suffix_rule_to_pattern("", x, recipe);
  for (unsigned position : partners) {
    const char *y = pairs.texts[position];
    if (strcmp(x, y) == 0) continue;
    std::string name = std::string(x) + y;
    commands *recipe = suffix_rule_recipe(file_lookup(name.c_str()));
    if (!recipe) continue;
    if (strcmp(y, ".a") == 0) suffix_rule_to_pattern(nullptr, x, recipe);
    suffix_rule_to_pattern(y, x, recipe);
  }
}

}  // namespace

void enter_default_suffixes() {
  file *suffixes = file_enter(strcache_intern(".SUFFIXES"));
  suffixes->builtin = 1;
  files.suffixes_file = suffixes;
  if (settings.no_builtin_rules) {
    define_variable("SUFFIXES", "", origin_default, false);
    return;
  }
  char *text = xstrdup(default_suffix_list);
  char *cursor = text;
  auto *list = static_cast<prereq_link *>(
      parse_name_sequence(&cursor, sizeof(prereq_link), cc_end, nullptr, 0));
  free(text);
  suffixes->prereqs = enter_prerequisites(list, nullptr);
  for (prereq_link *s = suffixes->prereqs; s; s = s->next) s->file->builtin = 1;
  define_variable("SUFFIXES", default_suffix_list, origin_default, false);
}

void suffix_rule_to_pattern(const char *target_suffix,
                            const char *source_suffix, commands *recipe) {
  auto **targets = static_cast<const char **>(xmalloc(sizeof(const char *)));
  auto **percents = static_cast<const char **>(xmalloc(sizeof(const char *)));
  if (target_suffix) {
    targets[0] = strcache_intern((std::string("%") + target_suffix).c_str());
    percents[0] = targets[0];
  } else {
    // A suffix rule whose target suffix is ".a" also makes archive members.
    targets[0] = strcache_intern("(%.o)");
    percents[0] = targets[0] + 1;
  }
  prereq_link *prereqs = nullptr;
  if (source_suffix) {
    prereqs = new_prereq_link();
    prereqs->name = strcache_intern((std::string("%") + source_suffix).c_str());
  }
  add_pattern_rule(targets, percents, 1, false, prereqs, recipe, false);
}

void suffix_rules_to_patterns() {
  file *suffixes = suffixes_record();
  if (!suffixes) return;
  // Converting enters no file records, so the pairs stay valid throughout.
  suffix_pairs pairs = candidate_pairs(suffixes->prereqs);
  for (unsigned x = 0; x < pairs.texts.size(); ++x)
    convert_suffix(pairs.texts[x], pairs, pairs.partners[x]);
}

void apply_builtin_switches_from_makefiles(bool had_no_builtin_rules,
                                           bool had_no_builtin_variables) {
  // -R implies -r wherever it comes from: the built-in rules are written
  // in the variables it removes.
  if (settings.no_builtin_variables) settings.no_builtin_rules = 1;
  if (settings.no_builtin_rules && !had_no_builtin_rules) {
    file *suffixes = suffixes_record();
    if (suffixes && suffixes->builtin) {
      free_prerequisites(suffixes->prereqs);
      suffixes->prereqs = nullptr;
      rule_intake_reset();
    }
    define_variable("SUFFIXES", "", origin_default, false);
  }
  if (settings.no_builtin_variables && !had_no_builtin_variables)
    remove_tool_variables();
}
