// dir, notdir, suffix, basename and abspath word by word.  On hosts with
// drive letters a word whose second character is ':' starts with a drive:
// «C:foo» is "foo" in the current directory of drive C.
#include "vars/file_names.h"

#include <cstring>

#include "support/text.h"
#include "vars/expand.h"
#include "vars/function_text.h"

namespace {

bool is_separator(char c, const host_conventions &conventions) {
  return c == '/' || (c == '\\' && conventions.backslash_separates);
}

bool has_drive(const char *word, size_t length,
               const host_conventions &conventions) {
  return conventions.drive_letters && length >= 2 && word[1] == ':';
}

// Position just after the word's last separator, or null.
const char *after_last_separator(const char *word, size_t length,
                                 const host_conventions &conventions) {
  for (const char *p = word + length; p > word; --p)
    if (is_separator(p[-1], conventions)) return p;
  return nullptr;
}

// The word's last '.' when it comes after its last separator, or null.
const char *suffix_dot(const char *word, size_t length,
                       const host_conventions &conventions) {
  for (const char *p = word + length; p > word; --p) {
    if (is_separator(p[-1], conventions)) return nullptr;
    if (p[-1] == '.') return p - 1;
  }
  return nullptr;
}

}  // namespace

char *write_dir_or_basename(char *o, const char *names, bool basename,
                            const host_conventions &conventions) {
  word_joiner joined;
  const char *cursor = names;
  size_t length;
  while (const char *word = next_word(&cursor, &length)) {
    if (basename) {
      const char *dot = suffix_dot(word, length, conventions);
      o = joined.add(o, word, dot ? static_cast<size_t>(dot - word) : length);
    } else if (const char *end =
                   after_last_separator(word, length, conventions)) {
      o = joined.add(o, word, static_cast<size_t>(end - word));
    } else if (has_drive(word, length, conventions)) {
      o = joined.add(o, word, 2);
    } else {
      o = joined.add(o, "./", 2);
    }
  }
  return o;
}

// Every word has an entry in notdir, even an empty one; suffix leaves out
// the words without a suffix.
char *write_notdir_or_suffix(char *o, const char *names, bool suffix,
                             const host_conventions &conventions) {
  word_joiner joined;
  const char *cursor = names;
  size_t length;
  while (const char *word = next_word(&cursor, &length)) {
    const char *end = word + length;
    if (suffix) {
      if (const char *dot = suffix_dot(word, length, conventions))
        o = joined.add(o, dot, static_cast<size_t>(end - dot));
      continue;
    }
    const char *start = after_last_separator(word, length, conventions);
    if (!start) start = has_drive(word, length, conventions) ? word + 2 : word;
    o = joined.add(o, start, static_cast<size_t>(end - start));
  }
  return o;
}

namespace {

// The root the components of `word` are added to; returns where the
// components start in the word, or null when the word is dropped.
const char *absolute_root(const char *word, size_t length,
                          const char *current_directory,
                          const host_conventions &conventions,
                          std::string &result, size_t *root_length) {
  if (has_drive(word, length, conventions)) {
    result.assign(word, 2);
    if (length > 2 && is_separator(word[2], conventions)) {
      result += '/';
      *root_length = 3;
      return word + 3;
    }
    result += "./";
    *root_length = 4;
    return word + 2;
  }
  const bool absolute = is_separator(word[0], conventions);
  if (!conventions.drive_letters && absolute) {
    result.assign(1, '/');
    *root_length = 1;
    return word;
  }
  if (!current_directory) return nullptr;
  result = current_directory;
  *root_length = conventions.drive_letters ? 3 : 1;
  if (!absolute) return word;
  if (length > 1 && is_separator(word[1], conventions)) {
    result.assign(word, 2);  // a network name, «//server/share»
    *root_length = 2;
  } else {
    result.resize(result.size() < 3 ? result.size() : 3);
  }
  return word;
}

}  // namespace

bool absolute_name(const char *word, size_t length,
                   const char *current_directory,
                   const host_conventions &conventions, std::string &result) {
  if (length == 0 || length >= absolute_name_limit) return false;
  size_t root_length;
  const char *p = absolute_root(word, length, current_directory, conventions,
                                result, &root_length);
  if (!p) return false;
  const char *end = word + length;
  while (p < end) {
    while (p < end && is_separator(*p, conventions)) ++p;
    const char *start = p;
    while (p < end && !is_separator(*p, conventions)) ++p;
    const size_t component = static_cast<size_t>(p - start);
    if (component == 0 || (component == 1 && start[0] == '.')) continue;
    if (component == 2 && start[0] == '.' && start[1] == '.') {
      // Back to just after the previous separator, never into the root.
      if (result.size() > root_length) {
        size_t cut = result.size() - 1;
        while (cut > 0 && !is_separator(result[cut - 1], conventions)) --cut;
        result.resize(cut < root_length ? root_length : cut);
      }
      continue;
    }
    if (!is_separator(result.back(), conventions)) result += '/';
    if (result.size() + component >= absolute_name_limit) return false;
    result.append(start, component);
  }
  if (result.size() > root_length && is_separator(result.back(), conventions))
    result.pop_back();
  return true;
}
