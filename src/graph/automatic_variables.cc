// The automatic variables of a target, computed just before its recipe runs
// (and for second expansion) and defined in the target's own variable set.
#include "graph/automatic_variables.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/file.h"
#include "graph/target_variables.h"
#include "support/member_name.h"
#include "support/strcache.h"
#include "vars/variable.h"

namespace {

// What a prerequisite contributes to $+ $^ $? $|: its member name when it
// is an archive member, else its name.
std::string contribution(const char *name) {
  std::string archive, member;
  return split_archive_member(name, &archive, &member) ? member : name;
}

void add_word(std::string *words, const std::string &word) {
  if (!words->empty()) *words += ' ';
  *words += word;
}

// The stem a suffix rule would have given: the name without the first
// suffix of .SUFFIXES that ends it and is shorter than it.
const char *suffix_stem(const char *name) {
  file *suffixes =
      files.suffixes_file ? files.suffixes_file : file_lookup(".SUFFIXES");
  size_t length = strlen(name);
  for (prereq_link *s = suffixes ? suffixes->prereqs : nullptr; s;
       s = s->next) {
    const char *suffix = prereq_name(s);
    size_t suffix_length = strlen(suffix);
    if (suffix_length < length &&
        memcmp(name + length - suffix_length, suffix, suffix_length) == 0)
      return strcache_intern_len(name, length - suffix_length);
  }
  return strcache_intern("");
}

// The first occurrence of each prerequisite name, for $^ $? $|.  A name
// listed both as normal and as order-only counts as normal.
struct unique_prerequisite {
  const prereq_link *first;
  bool order_only;
};

std::vector<unique_prerequisite> unique_prerequisites(const file *f) {
  std::vector<unique_prerequisite> unique;
  std::unordered_map<std::string_view, size_t> seen;
  seen.reserve(64);
  for (const prereq_link *d = f->prereqs; d; d = d->next) {
    if (d->needs_second_expansion) continue;
    auto [at, fresh] = seen.emplace(prereq_name(d), unique.size());
    if (fresh)
      unique.push_back({d, d->order_only != 0});
    else if (unique[at->second].order_only != (d->order_only != 0))
      unique[at->second].order_only = false;
  }
  return unique;
}

void define_automatic(variable_set *set, const char *name,
                      const std::string &value) {
  define_in_set(name, strlen(name), value.c_str(), origin_automatic, false, set,
                nullptr);
}

}  // namespace

automatic_values compute_automatic_values(file *f) {
  automatic_values values;
  std::string archive, member;
  bool is_member = split_archive_member(f->name, &archive, &member);
  values.at = is_member ? archive : f->name;
  values.percent = is_member ? member : "";

  if (!f->stem) f->stem = suffix_stem(is_member ? member.c_str() : f->name);
  values.star = f->stem;

  const prereq_link *first_normal = nullptr;
  for (const prereq_link *d = f->prereqs; d && !first_normal; d = d->next)
    if (!d->order_only) first_normal = d;
  if (files.default_file && f->recipe &&
      f->recipe == files.default_file->recipe)
    values.less = values.at;
  else if (first_normal && !first_normal->needs_second_expansion)
    values.less = prereq_name(first_normal);

  for (const prereq_link *d = f->prereqs; d; d = d->next)
    if (!d->order_only && !d->needs_second_expansion)
      add_word(&values.plus, contribution(prereq_name(d)));

  for (const unique_prerequisite &u : unique_prerequisites(f)) {
    std::string word = contribution(prereq_name(u.first));
    if (u.order_only) {
      add_word(&values.bar, word);
      continue;
    }
    add_word(&values.caret, word);
    if (u.first->marks || files.always_make_effective)
      add_word(&values.question, word);
  }
  return values;
}

void set_automatic_variables(file *f) {
  automatic_values values = compute_automatic_values(f);
  variable_set *set = f->links().variables->set;
  define_automatic(set, "<", values.less);
  define_automatic(set, "*", values.star);
  define_automatic(set, "@", values.at);
  define_automatic(set, "%", values.percent);
  define_automatic(set, "+", values.plus);
  define_automatic(set, "^", values.caret);
  define_automatic(set, "?", values.question);
  define_automatic(set, "|", values.bar);
}

void ensure_file_scope(file *f) { build_file_scope(f, false); }
