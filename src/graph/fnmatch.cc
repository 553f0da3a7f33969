// Wildcard matching of one name.  '*' is matched greedily with a single
// backtracking point, which is enough: a later '*' can always absorb what an
// earlier one would have, so the match never needs more than the last star.
#include "graph/fnmatch.h"

#include <cctype>
#include <cstring>

namespace {

struct matcher {
  unsigned flags;
  bool escapes;        // '\' quotes the next pattern character
  bool backslash_sep;  // '\' separates directories
  const char *name_start;

  bool is_separator(char c) const {
    return c == '/' || (backslash_sep && c == '\\');
  }
  // A '.' that only a literal '.' may match.
  bool hidden_at(const char *n) const {
    if (!(flags & fnm_period) || *n != '.') return false;
    return n == name_start || ((flags & fnm_pathname) && is_separator(n[-1]));
  }
  // Characters a wildcard may not stand for.
  bool barred(const char *n) const {
    return *n == '\0' || ((flags & fnm_pathname) && is_separator(*n)) ||
           hidden_at(n);
  }
};

bool class_matches(const char *name, size_t length, unsigned char c) {
  static const struct {
    const char *name;
    int (*test)(int);
  } classes[] = {
      {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank},
      {"cntrl", iscntrl}, {"digit", isdigit}, {"graph", isgraph},
      {"lower", islower}, {"print", isprint}, {"punct", ispunct},
      {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit},
  };
  for (const auto &entry : classes)
    if (strlen(entry.name) == length && strncmp(entry.name, name, length) == 0)
      return entry.test(c) != 0;
  return false;
}

// One character of a bracket expression, honouring '\'; advances *p.
unsigned char bracket_char(const char **p, bool escapes) {
  if (**p == '\\' && escapes && (*p)[1]) ++*p;
  return static_cast<unsigned char>(*(*p)++);
}

// Matches `c` against the bracket expression after '['.  Returns the
// position after its ']', or null when the bracket is not closed (then '['
// is an ordinary character).
const char *match_bracket(const char *p, unsigned char c, bool escapes,
                          bool *matched) {
  bool negated = *p == '!' || *p == '^';
  if (negated) ++p;
  bool found = false;
  for (bool first = true; first || *p != ']'; first = false) {
    if (*p == '\0') return nullptr;
    if (p[0] == '[' && p[1] == ':') {
      const char *close = strstr(p + 2, ":]");
      if (close) {
        found |= class_matches(p + 2, static_cast<size_t>(close - p - 2), c);
        p = close + 2;
        continue;
      }
    }
    unsigned char low = bracket_char(&p, escapes);
    unsigned char high = low;
    if (p[0] == '-' && p[1] && p[1] != ']') {
      ++p;
      high = bracket_char(&p, escapes);
    }
    if (low <= c && c <= high) found = true;
  }
  *matched = found != negated;
  return p + 1;
}

bool match(const matcher &m, const char *p, const char *n) {
  const char *star_p = nullptr, *star_n = nullptr;
  for (;;) {
    bool ok = true;
    if (*p == '\0') {
      if (*n == '\0') return true;
      ok = false;
    } else if (*p == '*') {
      if (m.hidden_at(n)) return false;
      while (*p == '*') ++p;
      star_p = p;
      star_n = n;
      continue;
    } else if (*p == '?') {
      ok = !m.barred(n);
      if (ok) ++p, ++n;
    } else if (*p == '[' && !m.barred(n)) {
      bool matched = false;
      const char *after = match_bracket(p + 1, static_cast<unsigned char>(*n),
                                        m.escapes, &matched);
      if (after) {
        ok = matched;
        if (ok) p = after, ++n;
      } else {
        ok = *n == '[';
        if (ok) ++p, ++n;
      }
    } else {
      const char *literal = p;
      if (*p == '\\' && m.escapes && p[1]) ++literal;
      ok = *literal == *n;
      if (ok) {
        // A star cannot reach past a separator, so it is no longer a
        // place to go back to.
        if ((m.flags & fnm_pathname) && m.is_separator(*n)) star_p = nullptr;
        p = literal + 1;
        ++n;
      }
    }
    if (ok) continue;
    if (!star_p || *star_n == '\0' ||
        ((m.flags & fnm_pathname) && m.is_separator(*star_n)))
      return false;
    p = star_p;
    n = ++star_n;
  }
}

}  // namespace

bool fnmatch_matches_on(const host_conventions &conventions,
                        const char *pattern, const char *name, unsigned flags) {
  matcher m{flags, !(flags & fnm_noescape) && !conventions.backslash_separates,
            conventions.backslash_separates, name};
  return match(m, pattern, name);
}

bool fnmatch_matches(const char *pattern, const char *name, unsigned flags) {
  return fnmatch_matches_on(host(), pattern, name, flags);
}

bool has_wildcard_syntax(const char *text, bool quoting) {
  for (const char *p = text; *p; ++p) {
    if (*p == '\\' && quoting && p[1]) {
      ++p;
    } else if (*p == '*' || *p == '?') {
      return true;
    } else if (*p == '[' && strchr(p + 1, ']')) {
      return true;
    }
  }
  return false;
}
