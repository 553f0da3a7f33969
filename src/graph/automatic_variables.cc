// The automatic variables of a target, computed just before its recipe runs
// (and for second expansion) and defined in the target's own variable set.
#include "graph/automatic_variables.h"

#include <cstring>
#include <iterator>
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

// Adds what a prerequisite contributes to $+ $^ $? $| to `words`: its
// member name when it is an archive member, else its name.
void add_contribution(std::string *words, const char *name) {
  if (!words->empty()) *words += ' ';
  std::string member;
  if (split_archive_member(name, nullptr, &member))
    *words += member;
  else
    *words += name;
}

// Whether `suffix` ends `name` (of `length`) and is shorter: *stem_length
// is then what it leaves.  Nearly every suffix begins with a dot and can
// only begin at one of the name's dots after its first character, so a name
// without such a dot needs no look at the rest of the suffix.
bool suffix_ends(const char *name, size_t length, const char *suffix,
                 size_t *stem_length) {
  if (suffix[0] == '.') {
    for (const char *dot = name; (dot = strchr(dot + 1, '.'));)
      if (strcmp(dot, suffix) == 0) {
        *stem_length = static_cast<size_t>(dot - name);
        return true;
      }
    return false;
  }
  size_t suffix_length = strlen(suffix);
  if (suffix_length >= length || suffix[0] != name[length - suffix_length] ||
      memcmp(name + length - suffix_length, suffix, suffix_length) != 0)
    return false;
  *stem_length = length - suffix_length;
  return true;
}

// The stem a suffix rule would have given: the name without the first
// suffix of .SUFFIXES that ends it and is shorter than it.
const char *suffix_stem(const char *name) {
  file *suffixes =
      files.suffixes_file ? files.suffixes_file : file_lookup(".SUFFIXES");
  size_t length = strlen(name);
  const bool dotted = length > 1 && strchr(name + 1, '.');
  size_t stem_length;
  for (prereq_link *s = suffixes ? suffixes->prereqs : nullptr; s;
       s = s->next) {
    const char *suffix = prereq_name(s);
    if (suffix[0] == '.' && !dotted) continue;
    if (suffix_ends(name, length, suffix, &stem_length))
      return strcache_intern_len(name, stem_length);
  }
  return strcache_intern("");
}

// The first occurrence of each prerequisite name, for $^ $? $|.  A name
// listed both as normal and as order-only counts as normal.
struct unique_prerequisite {
  const prereq_link *first;
  bool order_only;
};

// Finds the entries of `unique` by name: the few of most targets by
// looking at each, a long list through a hash index built on the way.
class unique_index {
 public:
  explicit unique_index(const std::vector<unique_prerequisite> &unique)
      : unique_(unique) {}
  // The index of the entry named `name`, or unique.size() when there is
  // none: the caller then adds it as the next entry.
  size_t find_or_note(const char *name) {
    if (unique_.size() < few) {
      for (size_t i = 0; i < unique_.size(); ++i) {
        const char *other = prereq_name(unique_[i].first);
        if (other == name || strcmp(other, name) == 0) return i;
      }
      return unique_.size();
    }
    if (seen_.empty())
      for (size_t i = 0; i < unique_.size(); ++i)
        seen_.emplace(prereq_name(unique_[i].first), i);
    return seen_.emplace(name, unique_.size()).first->second;
  }

 private:
  static constexpr size_t few = 16;
  const std::vector<unique_prerequisite> &unique_;
  std::unordered_map<std::string_view, size_t> seen_;
};

std::vector<unique_prerequisite> unique_prerequisites(const file *f) {
  std::vector<unique_prerequisite> unique;
  unique_index index(unique);
  for (const prereq_link *d = f->prereqs; d; d = d->next) {
    if (d->needs_second_expansion) continue;
    size_t at = index.find_or_note(prereq_name(d));
    if (at == unique.size())
      unique.push_back({d, d->order_only != 0});
    else if (unique[at].order_only != (d->order_only != 0))
      unique[at].order_only = false;
  }
  return unique;
}

// What the first occurrence of a prerequisite adds to $^ $? $|.
void add_unique(automatic_values *values, const unique_prerequisite &u) {
  const char *name = prereq_name(u.first);
  if (u.order_only) {
    add_contribution(&values->bar, name);
    return;
  }
  add_contribution(&values->caret, name);
  if (u.first->marks || files.always_make_effective)
    add_contribution(&values->question, name);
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
      add_contribution(&values.plus, prereq_name(d));

  // A single prerequisite is its own first occurrence.
  if (f->prereqs && !f->prereqs->next) {
    if (!f->prereqs->needs_second_expansion)
      add_unique(&values, {f->prereqs, f->prereqs->order_only != 0});
  } else {
    for (const unique_prerequisite &u : unique_prerequisites(f))
      add_unique(&values, u);
  }
  return values;
}

void set_automatic_variables(file *f) {
  automatic_values values = compute_automatic_values(f);
  // In the order of automatic_variable_names.
  const char *const texts[] = {values.less.c_str(),     values.star.c_str(),
                               values.at.c_str(),       values.percent.c_str(),
                               values.plus.c_str(),     values.caret.c_str(),
                               values.question.c_str(), values.bar.c_str()};
  static_assert(std::size(texts) == automatic_variable_count);
  define_automatic_variables(f->links().variables->set, texts);
}

void ensure_file_scope(file *f) { build_file_scope(f, false); }
