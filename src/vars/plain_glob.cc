// Wildcard expansion by listing directories, component by component.
#include "vars/plain_glob.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A backslash escapes the next character only on hosts where it does not separate directories.
bool escapes(const host_conventions &conventions) {
  return !conventions.backslash_separates;
}

bool is_separator(char c, const host_conventions &conventions) {
  return c == '/' || (c == '\\' && conventions.backslash_separates);
}

// Matches a bracket expression starting after its '['; sets *end after the
// closing ']'.  False with *end null when the bracket is not closed.
bool bracket_matches(const char *p, char c, const host_conventions &conventions,
                     const char **end) {
  // A leading '!' or '^' negates the set. Because of `first`, a ']' right after '[' or after the
  // negation is a member rather than the close. A '-' followed by ']' is taken literally. Bounds
  // compare as unsigned char. Example: "[!a-c]" against 'b': the range matches, so `found` is
  // true, and the negation turns the result false.
  bool negated = *p == '!' || *p == '^';
  if (negated) ++p;
  bool found = false;
  bool first = true;
  for (; *p && (first || *p != ']'); first = false) {
    char low = *p++;
    if (low == '\\' && escapes(conventions) && *p) low = *p++;
    char high = low;
    if (p[0] == '-' && p[1] && p[1] != ']') {
      high = p[1];
      p += 2;
      if (high == '\\' && escapes(conventions) && *p) high = *p++;
    }
    auto u = [](char x) { return static_cast<unsigned char>(x); };
    if (u(low) <= u(c) && u(c) <= u(high)) found = true;
  }
  *end = *p == ']' ? p + 1 : nullptr;
  return found != negated;
}

// Matches recursively, one pattern character per step. `at_start` marks the first character of the
// name, where a hidden name's leading '.' may only be matched literally.
bool matches_from(const char *p, const char *name, bool at_start,
                  const host_conventions &conventions) {
  // A leading '.' of a name is matched only by a literal '.'.
  const bool hidden = at_start && *name == '.';
  for (; *p; ++p, ++name) {
    switch (*p) {
      case '?':
        // '?' needs a character, and it may not take a hidden name's leading dot.
        if (*name == '\0' || (hidden && at_start)) return false;
        break;
      case '*': {
        if (hidden && at_start) return false;
        while (p[1] == '*') ++p;
        // Tries the rest of the pattern against every suffix of the name, the empty suffix
        // included. For "*.c" and "a.c", the suffix "a.c" fails and ".c" matches.
        for (const char *rest = name;; ++rest) {
          if (matches_from(p + 1, rest, false, conventions)) return true;
          if (*rest == '\0') return false;
        }
      }
      case '[': {
        const char *end;
        // A bracket consumes exactly one name character, so an exhausted name fails here.
        if (*name == '\0') return false;
        bool ok = bracket_matches(p + 1, *name, conventions, &end);
        if (end) {
          if (!ok || (hidden && at_start)) return false;
          // The loop's own increment then steps past the closing ']'.
          p = end - 1;
          break;
        }
        // An unclosed bracket is an ordinary '[' character that must appear in the name.
        if (*name != '[') return false;  // no ']': a literal '['
        break;
      }
      case '\\':
        // The escaped character is compared literally. A trailing backslash is compared as itself.
        if (escapes(conventions) && p[1]) ++p;
        [[fallthrough]];
      default:
        if (*name != *p) return false;
    }
    at_start = false;
  }
  // Success needs the whole name used up, so "a*" does not match a name that only begins "ab" and
  // then has characters the pattern cannot take.
  return *name == '\0';
}

bool has_wildcard(const std::string &component,
                  const host_conventions &conventions) {
  for (size_t i = 0; i < component.size(); ++i) {
    char c = component[i];
    // An escaped wildcard character does not count, so "\*" is a literal star.
    if (c == '\\' && escapes(conventions))
      ++i;
    else if (c == '*' || c == '?' || c == '[')
      return true;
  }
  return false;
}

// Drops escape backslashes, so a component without wildcards names the file as written. A trailing
// backslash is kept.
std::string unescaped(const std::string &component,
                      const host_conventions &conventions) {
  if (!escapes(conventions)) return component;
  std::string plain;
  for (size_t i = 0; i < component.size(); ++i) {
    if (component[i] == '\\' && i + 1 < component.size()) ++i;
    plain += component[i];
  }
  return plain;
}

bool exists(const std::string &name, bool must_be_directory) {
  std::error_code ignored;
  if (must_be_directory) return fs::is_directory(name, ignored);
  // symlink_status makes a dangling symbolic link count as existing. Any error counts as missing.
  return fs::exists(fs::symlink_status(name, ignored));
}

// Walks the pattern one component at a time. Each literal component is appended to the settled
// prefix, and each wildcard component branches into the matching directory entries. Only complete
// paths that exist are added.
struct glob_walk {
  const host_conventions &conventions;
  std::vector<std::string> *matches;
  bool matched = false;

  // `prefix` is what is settled; `rest` what remains of the pattern.
  void expand(std::string prefix, const char *rest) {
    bool separated = false;
    // Separators move straight into the prefix; `separated` records that the pattern ends in one.
    while (is_separator(*rest, conventions)) {
      prefix += *rest++;
      separated = true;
    }
    if (*rest == '\0') {
      // A trailing separator requires a directory, so "src/" matches only when src is a directory.
      // A lone "/" is only checked for existence.
      if (exists(prefix, separated && prefix.size() > 1)) add(prefix);
      return;
    }
    const char *end = rest;
    while (*end && !is_separator(*end, conventions)) ++end;
    std::string component(rest, end);
    // A literal component is not looked up in the directory listing; its existence is checked only
    // once the whole path is built.
    if (!has_wildcard(component, conventions)) {
      expand(prefix + unescaped(component, conventions), end);
      return;
    }
    // With an empty prefix the current directory is listed. Names are appended to the empty
    // prefix, so the results carry no "./".
    for (const std::string &name :
         entries(prefix.empty() ? "." : prefix, component))
      expand(prefix + name, end);
  }

  std::vector<std::string> entries(const std::string &directory,
                                   const std::string &component) {
    std::vector<std::string> names;
    // The iterator never yields "." and "..", so they are offered explicitly, but only to a
    // component that starts with '.'.
    if (component[0] == '.') names = {".", ".."};
    std::error_code failure;
    fs::directory_iterator it(
        directory, fs::directory_options::skip_permission_denied, failure);
    // A directory that cannot be opened, or an error while reading it, simply ends the listing.
    for (; !failure && it != fs::directory_iterator(); it.increment(failure))
      names.push_back(it->path().filename().string());
    std::vector<std::string> kept;
    for (const std::string &name : names)
      if (glob_component_matches(component.c_str(), name.c_str(), conventions))
        kept.push_back(name);
    return kept;
  }

  void add(const std::string &name) {
    matches->push_back(name);
    matched = true;
  }
};

}  // namespace

bool glob_component_matches(const char *pattern, const char *name,
                            const host_conventions &conventions) {
  return matches_from(pattern, name, true, conventions);
}

// Never reports glob_failed: a pattern that matches nothing gives glob_no_match.
glob_status plain_glob(const char *pattern, std::vector<std::string> *matches) {
  const host_conventions &conventions = host();
  glob_walk walk{conventions, matches};
  // «C:*.c» lists the current directory of drive C.
  const bool drive =
      conventions.drive_letters && pattern[0] && pattern[1] == ':';
  // With a drive such as "C:" the two characters become the settled prefix, so the first component
  // is listed relative to that drive.
  walk.expand(std::string(pattern, drive ? 2 : 0), pattern + (drive ? 2 : 0));
  return walk.matched ? glob_matched : glob_no_match;
}

void install_plain_glob() {
  // An existing hook, such as a directory cache, is left in place.
  if (!sequence_hooks.glob) sequence_hooks.glob = plain_glob;
}
