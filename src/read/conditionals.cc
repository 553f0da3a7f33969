// The conditional directives.  Each source being read has its own stack of
// open conditionals; a level's state says whether its current branch is
// read, skipped before any branch was taken, or skipped after one was.
#include "read/conditionals.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "output/messages.h"
#include "read/reader_state.h"
#include "support/char_class.h"
#include "support/memory.h"
#include "support/text.h"
#include "vars/expand.h"
#include "vars/variable.h"

namespace {

enum conditional_kind {
  ck_ifdef,
  ck_ifndef,
  ck_ifeq,
  ck_ifneq,
  ck_else,
  ck_endif
};

struct conditional_word {
  std::string_view word;  // a literal: also a C string
  conditional_kind kind;
};

const conditional_word conditional_words[] = {
    {"ifdef", ck_ifdef}, {"ifndef", ck_ifndef}, {"ifeq", ck_ifeq},
    {"ifneq", ck_ifneq}, {"else", ck_else},     {"endif", ck_endif},
};

// Each word is compared over its whole length, so «ifdefx» or «end» matches nothing; the null
// result becomes -2 in conditional_directive, which lets the caller try other readings of the
// line.
const conditional_word *find_conditional_word(const char *line, size_t length) {
  std::string_view word(line, length);
  for (const conditional_word &entry : conditional_words)
    if (entry.word == word) return &entry;
  return nullptr;
}

// Assumes a stack is installed; conditionals_ignoring is the only function here that accepts a
// null one.
conditional_stack &stack() { return *reader.conditionals; }

void push_level() {
  conditional_stack &s = stack();
  // Both arrays share one capacity and grow together by five entries: the first open level makes
  // the first allocation, and the sixth makes the second.
  if (s.depth == s.capacity) {
    s.capacity += 5;
    s.state = static_cast<unsigned char *>(xrealloc(s.state, s.capacity));
    s.else_seen =
        static_cast<unsigned char *>(xrealloc(s.else_seen, s.capacity));
  }
  // A new level starts as reading; open_conditional overwrites it once the condition or the
  // enclosing levels are known.
  s.state[s.depth] = branch_reading;
  s.else_seen[s.depth] = 0;
  ++s.depth;
}

// Looks only at levels 0 to levels-1, so open_conditional can ask about the enclosing levels
// without counting its own new one; skipping and done both count as ignoring.
bool outer_levels_ignoring(unsigned levels) {
  for (unsigned i = 0; i < levels; ++i)
    if (stack().state[i] != branch_reading) return true;
  return false;
}

// Scans from `p` to the ')' that closes an open parenthesis, counting nested
// ones; null when the text ends first.
char *find_closing_parenthesis(char *p) {
  // Depth counts each '(' seen since `p`, and the first ')' met at depth 0 is the closing one. For
  // «a(b)c)», the ')' after b brings depth back to 0, and the final ')' is returned.
  for (int depth = 0; *p; ++p) {
    if (*p == '(') {
      ++depth;
    } else if (*p == ')') {
      if (depth == 0) return p;
      --depth;
    }
  }
  return nullptr;
}

// `p` points just past the opening '(' or ','. For «(a , b) x», first becomes «a» with the blank
// before the comma trimmed, second becomes «b», and rest is « x».
bool parse_parenthesised(char *p, conditional_arguments *out) {
  out->first = p;
  int depth = 0;
  // Commas inside nested parentheses, as in «$(f a,b)», do not split the arguments.
  for (; *p && !(*p == ',' && depth == 0); ++p) {
    if (*p == '(') ++depth;
    if (*p == ')' && depth > 0) --depth;
  }
  // Reaching the end of the text without a top-level comma makes the form invalid.
  if (*p == '\0') return false;
  char *end = p;
  while (end > out->first && is_blank(end[-1])) --end;
  *end = '\0';
  out->second = skip_blanks(p + 1);
  char *close = find_closing_parenthesis(out->second);
  if (!close) return false;
  *close = '\0';
  out->rest = close + 1;
  return true;
}

// `p` is on the opening quote, and the first argument runs to the next quote of the same kind,
// with no escapes. The second argument may be quoted with either character, or unquoted and ending
// at an unmatched ')'.
bool parse_quoted(char *p, conditional_arguments *out) {
  char quote = *p++;
  out->first = p;
  p = strchr(p, quote);
  if (!p) return false;
  *p = '\0';
  p = skip_blanks(p + 1);
  char *close;
  if (*p == '"' || *p == '\'') {
    out->second = p + 1;
    close = strchr(out->second, *p);
  } else {
    out->second = p;
    close = find_closing_parenthesis(p);
  }
  if (!close) return false;
  *close = '\0';
  out->rest = close + 1;
  return true;
}

// The condition of «ifdef NAME»: the variable exists with a non-empty value.
// -1 when the expansion holds more than one word.
int evaluate_ifdef(const char *rest, bool *defined) {
  // The name is expanded first, so «ifdef $(X)» tests the variable whose name X holds.
  char *expansion = expand(rest);
  char *name = skip_blanks(expansion);
  char *end = word_end(name);
  // Any text after the first word makes the directive invalid, and open_conditional then removes
  // the level it pushed.
  if (*skip_blanks(end) != '\0') return -1;
  variable *v = find_variable(name, static_cast<size_t>(end - name));
  *defined = v && v->value[0] != '\0';
  return 0;
}

// Gives -1 when the arguments are in none of the accepted forms. Text after them is only reported
// as an error, and the comparison still runs on the two expansions as exact strings.
int evaluate_ifeq(char *rest, const char *directive, bool *equal,
                  const makefile_location *where) {
  if (*rest != '(' && *rest != ',' && *rest != '"' && *rest != '\'') return -1;
  conditional_arguments arguments;
  if (!parse_conditional_arguments(rest, &arguments)) return -1;
  if (*skip_blanks(arguments.rest) != '\0')
    error(where, "extraneous text after '%s' directive", directive);
  // The first expansion is copied before the second is made, so the comparison does not depend on
  // expand's result staying intact across another call.
  char *first = xstrdup(expand(arguments.first));
  *equal = strcmp(first, expand(arguments.second)) == 0;
  free(first);
  return 0;
}

// Pushes a level for ifdef/ifndef/ifeq/ifneq and sets its state.
int open_conditional(const conditional_word *word, char *rest,
                     const makefile_location *where) {
  // `outer` is the depth before the push, which is also the index of the new level.
  unsigned outer = stack().depth;
  push_level();
  // Inside a skipped region the condition is not expanded at all, so it neither runs functions nor
  // reports syntax errors. The level is still pushed as skipping so that its else and endif pair
  // up.
  if (outer_levels_ignoring(outer)) {
    stack().state[outer] = branch_skipping;
    return 1;
  }
  bool holds = false;
  int status;
  if (word->kind == ck_ifdef || word->kind == ck_ifndef) {
    status = evaluate_ifdef(rest, &holds);
    if (word->kind == ck_ifndef) holds = !holds;
  } else {
    status = evaluate_ifeq(rest, word->word.data(), &holds, where);
    if (word->kind == ck_ifneq) holds = !holds;
  }
  if (status < 0) {
    --stack().depth;  // an invalid conditional leaves no level behind
    return -1;
  }
  stack().state[outer] = holds ? branch_reading : branch_skipping;
  return conditionals_ignoring() ? 1 : 0;
}

// Text after endif is reported, but the level is still closed; an endif with no open level stops
// the run.
void close_conditional(char *rest, const makefile_location *where) {
  if (*rest) error(where, "extraneous text after '%s' directive", "endif");
  if (stack().depth == 0) fatal(where, "extraneous '%s'", "endif");
  --stack().depth;
}

void else_branch(char *rest, const makefile_location *where) {
  conditional_stack &s = stack();
  if (s.depth == 0) fatal(where, "extraneous '%s'", "else");
  unsigned level = s.depth - 1;
  // Only a plain else sets else_seen, so any number of «else ifeq ...» may come before it, but no
  // else of any kind may come after it.
  if (s.else_seen[level]) fatal(where, "only one 'else' per conditional");
  // Indexed by the level's current state: a branch being read (0) becomes done, a level still
  // waiting (1) starts reading, and a done level (2) stays done.
  static const unsigned char flipped[] = {branch_done, branch_reading,
                                          branch_done};
  s.state[level] = flipped[s.state[level]];
  if (*rest == '\0') {
    s.else_seen[level] = 1;
    return;
  }
  size_t length = static_cast<size_t>(word_end(rest) - rest);
  const conditional_word *next = find_conditional_word(rest, length);
  // «else else» and «else endif» are reported and leave the level as flipped above.
  if (next && (next->kind == ck_else || next->kind == ck_endif)) {
    error(where, "extraneous text after '%s' directive", "else");
    return;
  }
  // «else ifeq ...»: evaluate the chained conditional as a level of its own,
  // let it decide this level's branch unless one was taken, then drop it.
  if (conditional_directive(rest, length, where) < 0) {
    // A negative result covers both -2, a word that is no conditional, and -1, an invalid
    // conditional whose own level has already been removed.
    error(where, "extraneous text after '%s' directive", "else");
    return;
  }
  // After the flip this level is either done or reading, and only when it is reading does the
  // chained level decide. Example: ifeq fails (1), the flip makes it 0, and the chained test, if
  // false, sets 1 so that a later else can still be taken.
  if (stack().state[level] < branch_done)
    stack().state[level] = stack().state[level + 1];
  --stack().depth;
}

}  // namespace

// The caller owns `fresh`, normally a local, and must call restore_conditionals before `fresh`
// goes out of scope.
conditional_stack *install_fresh_conditionals(conditional_stack *fresh) {
  conditional_stack *saved = reader.conditionals;
  *fresh = conditional_stack{};
  reader.conditionals = fresh;
  return saved;
}

// Levels still open in `fresh` are dropped silently; reporting them is the caller's job, as
// eval_lines does before this runs.
void restore_conditionals(conditional_stack *fresh, conditional_stack *saved) {
  free(fresh->state);
  free(fresh->else_seen);
  *fresh = conditional_stack{};
  reader.conditionals = saved;
}

bool conditionals_ignoring() {
  return reader.conditionals &&
         outer_levels_ignoring(reader.conditionals->depth);
}

// «(a,b)» and «,a,b)» both go to the parenthesised parser, which starts past their first
// character; the quoted parser starts on the quote itself.
bool parse_conditional_arguments(char *text, conditional_arguments *out) {
  if (*text == '(' || *text == ',') return parse_parenthesised(text + 1, out);
  if (*text == '"' || *text == '\'') return parse_quoted(text, out);
  return false;
}

bool is_conditional_word(const char *word, size_t length) {
  return find_conditional_word(word, length) != nullptr;
}

// For else and endif, the result describes the whole stack, so closing a false inner level can
// still leave an enclosing one skipping.
int conditional_directive(char *line, size_t word_length,
                          const makefile_location *where) {
  const conditional_word *word = find_conditional_word(line, word_length);
  if (!word) return -2;
  char *rest = skip_blanks(line + word_length);
  switch (word->kind) {
    case ck_endif:
      close_conditional(rest, where);
      break;
    case ck_else:
      else_branch(rest, where);
      break;
    default:
      return open_conditional(word, rest, where);
  }
  return conditionals_ignoring() ? 1 : 0;
}
