// The word scanner of rule lines.
#include <cstring>

#include "read/rule_line.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/text.h"

namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A ':' right after a letter and followed by a directory separator, where
// the letter starts the word or follows '(': «c:/x» on hosts with drives.
bool is_drive_colon(const char *colon, const char *word_start) {
  if (!host().drive_letters) return false;
  if (colon[1] != '/' && colon[1] != '\\') return false;
  if (colon == word_start || !is_letter(colon[-1])) return false;
  // The letter must start the word or follow '(', so in «lib(c:/x.o)» the colon stays inside the
  // word.
  return colon - 1 == word_start || colon[-2] == '(';
}

// Moves past «$(...)» or «${...}» whose '$' is at `p`.
const char *skip_reference(const char *p) {
  char open = p[1];
  char close = open == '(' ? ')' : '}';
  int depth = 0;
  // The loop starts on the opening bracket, which takes depth to 1, so in «$(a $(b))» only the
  // outer ')' brings it back to 0; an unclosed reference runs to the NUL.
  for (p += 1; *p; ++p) {
    if (*p == open) {
      ++depth;
    } else if (*p == close && --depth == 0) {
      return p + 1;
    }
  }
  return p;
}

rule_word_kind operator_kind(const char *p, size_t *length) {
  switch (*p) {
    case '\0':
      *length = 0;
      return rw_end;
    case ';':
      *length = 1;
      return rw_semicolon;
    case ':':
      // Longest form first: «::=» is an assignment, «::» a double colon, «:=» an assignment, and a
      // lone ':' a colon.
      if (p[1] == ':' && p[2] == '=') {
        *length = 3;
        return rw_assignment;
      }
      if (p[1] == ':') {
        *length = 2;
        return rw_double_colon;
      }
      *length = p[1] == '=' ? 2 : 1;
      return p[1] == '=' ? rw_assignment : rw_colon;
    case '=':
      *length = 1;
      return rw_assignment;
    case '+':
    case '?':
    case '!':
      if (p[1] == '=') {
        *length = 2;
        return rw_assignment;
      }
      // Without a following '=', these characters begin an ordinary word.
      break;
  }
  return rw_word;
}

}  // namespace

rule_word_kind next_rule_word(const char *text, const char *extra_stops,
                              const char **start, size_t *length) {
  const char *p = skip_blanks(text);
  *start = p;
  rule_word_kind kind = operator_kind(p, length);
  if (kind != rw_word) return kind;
  for (;;) {
    char c = *p;
    if (c == '\0' || is_blank(c) || c == '=') break;
    if ((c == '+' || c == '?') && p[1] == '=') break;
    if (extra_stops && strchr(extra_stops, c)) break;
    if (c == ':' && !is_drive_colon(p, *start)) break;
    if (c == '$') {
      // «$$» is a literal dollar, so the word's kind stays rw_word.
      if (p[1] == '$') {
        p += 2;
        continue;
      }
      kind = rw_word_with_reference;
      if (p[1] == '(' || p[1] == '{') {
        p = skip_reference(p);
      } else if (p[1] != '\0') {
        p += 2;
      } else {
        ++p;
      }
      continue;
    }
    // A backslash keeps a following ':', ';', '=' or backslash inside the word.
    if (c == '\\' && p[1] && strchr(":;=\\", p[1])) {
      p += 2;
      continue;
    }
    ++p;
  }
  *length = static_cast<size_t>(p - *start);
  return kind;
}

char *drop_escapes_before(char *text, char c) {
  // Most texts hold no backslash at all: nothing moves.
  char *out = strchr(text, '\\');
  if (!out) return text;
  for (const char *in = out; *in;) {
    if (*in != '\\') {
      *out++ = *in++;
      continue;
    }
    const char *run = in;
    while (*in == '\\') ++in;
    size_t n = static_cast<size_t>(in - run);
    // Only an odd run right before `c` changes: a run of three becomes one, and a single backslash
    // is dropped; an even run, or any run before another character, is copied as it is.
    if (*in == c && n % 2 == 1) n = n >= 3 ? n / 2 : 0;
    memset(out, '\\', n);
    out += n;
  }
  *out = '\0';
  return text;
}
