// Path wildcard expansion, one component at a time.  Components without
// wildcards are taken as written; the others are matched against the
// listing of the directory reached so far.
#include "graph/glob.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graph/fnmatch.h"

namespace {

struct glob_walk {
  const glob_directory_functions &functions;
  const host_conventions &conventions;
  std::vector<std::string> *matches;
  bool matched = false;

  bool is_separator(char c) const {
    return c == '/' || (c == '\\' && conventions.backslash_separates);
  }
  bool escapes() const { return !conventions.backslash_separates; }

  bool has_wildcard(const std::string &component) const {
    for (size_t i = 0; i < component.size(); ++i) {
      char c = component[i];
      if (c == '\\' && escapes())
        ++i;
      else if (c == '*' || c == '?')
        return true;
      else if (c == '[' && component.find(']', i + 1) != std::string::npos)
        return true;
    }
    return false;
  }

  std::string unescaped(const std::string &component) const {
    if (!escapes()) return component;
    std::string plain;
    for (size_t i = 0; i < component.size(); ++i) {
      if (component[i] == '\\' && i + 1 < component.size()) ++i;
      plain += component[i];
    }
    return plain;
  }

  // The directory to list for the settled `prefix`: "." when empty,
  // trailing separators dropped unless that would change its meaning
  // ("/", «C:/»).
  std::string directory_of(const std::string &prefix) const {
    if (prefix.empty()) return ".";
    std::string directory = prefix;
    size_t keep =
        conventions.drive_letters && directory.size() > 1 && directory[1] == ':'
            ? 3
            : 1;
    while (directory.size() > keep && is_separator(directory.back()))
      directory.pop_back();
    return directory;
  }

  bool exists(const std::string &path, bool must_be_directory) const {
    bool is_directory = false;
    if (functions.status(path.c_str(), &is_directory))
      return !must_be_directory || is_directory;
    if (must_be_directory || !functions.link_status) return false;
    return functions.link_status(path.c_str(), &is_directory);
  }

  void add(const std::string &name) {
    matches->push_back(name);
    matched = true;
  }

  // `prefix` is settled; `rest` is what remains of the pattern.
  void expand(std::string prefix, const char *rest) {
    bool separated = false;
    while (is_separator(*rest)) {
      prefix += *rest++;
      separated = true;
    }
    if (*rest == '\0') {
      // Only a pattern ending in a separator gets here with a prefix that
      // was not checked: it must name a directory.
      if (separated && exists(prefix, true)) add(prefix);
      return;
    }
    const char *end = rest;
    while (*end && !is_separator(*end)) ++end;
    std::string component(rest, end);
    if (!has_wildcard(component)) {
      std::string path = prefix + unescaped(component);
      if (*end == '\0') {
        if (exists(path, false)) add(path);
      } else {
        expand(path, end);
      }
      return;
    }
    for (const std::string &name : listing(directory_of(prefix), component)) {
      if (*end == '\0')
        add(prefix + name);
      else
        expand(prefix + name, end);
    }
  }

  std::vector<std::string> listing(const std::string &directory,
                                   const std::string &component) {
    std::vector<std::string> names;
    void *cursor = functions.open_directory(directory.c_str());
    if (!cursor) return names;
    while (const char *name = functions.read_directory(cursor))
      if (fnmatch_matches_on(conventions, component.c_str(), name,
                             fnm_pathname | fnm_period))
        names.push_back(name);
    functions.close_directory(cursor);
    return names;
  }
};

}  // namespace

glob_status glob_expand(const char *pattern, unsigned flags,
                        const glob_directory_functions &functions,
                        const host_conventions &conventions,
                        std::vector<std::string> *matches) {
  if (!*pattern) return glob_no_match;
  size_t first = matches->size();
  glob_walk walk{functions, conventions, matches};
  // «C:*.c» lists the current directory of drive C.
  const bool drive =
      conventions.drive_letters && pattern[0] && pattern[1] == ':';
  walk.expand(std::string(pattern, drive ? 2 : 0), pattern + (drive ? 2 : 0));
  if (!(flags & glob_nosort))
    std::sort(matches->begin() + static_cast<long>(first), matches->end());
  return walk.matched ? glob_matched : glob_no_match;
}
