// Reading a rule line: the line is expanded word by word up to the colon
// that separates the targets, the targets are parsed, and the rest is
// classified as a target-specific assignment or a rule (with an optional
// static pattern and inline recipe).  The rule stays pending while its
// recipe lines are collected.
#include "read/rule_line.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "output/messages.h"
#include "read/conditionals.h"
#include "read/directive_prefixes.h"
#include "read/eval_state.h"
#include "read/line_text.h"
#include "read/reader_hooks.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "support/text.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"
#include "vars/name_sequence.h"
#include "vars/variable.h"

namespace {

// The pieces of a rule line once its separating colon is found.
struct rule_line_parts {
  std::string targets;               // expanded text before the colon
  std::string rest;                  // expanded text after the colon
  const char *unexpanded = nullptr;  // the line after the expanded words
  bool has_inline_recipe = false;
  std::string inline_recipe;
};

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A drive letter's colon on hosts with drives: a letter at the start of a
// word (or after '(' or `extra_before`) and a directory separator after.
bool is_drive_colon(const char *text, const char *colon, char extra_before) {
  if (!host().drive_letters || colon == text) return false;
  if (colon[1] != '/' && colon[1] != '\\') return false;
  if (!is_letter(colon[-1])) return false;
  if (colon - 1 == text) return true;
  char before = colon[-2];
  return is_blank(before) || before == '(' ||
         (extra_before && before == extra_before);
}

// Keeps a std::string in step with in-place edits of its text from `from`
// on (the text before it is untouched, so it is not measured again: a line
// of many words would otherwise cost time in the square of its length).
void resync(std::string &text, size_t from) {
  text.resize(from + strlen(text.c_str() + from));
}

// The separating colon in text[from..], with escapes removed; npos if none.
size_t find_separator_colon(std::string &text, size_t from) {
  for (;;) {
    char *colon = find_unquoted(text.data() + from, cc_colon);
    resync(text, from);
    if (!colon) return std::string::npos;
    size_t at = static_cast<size_t>(colon - text.data());
    if (!is_drive_colon(text.c_str(), colon, '\0')) return at;
    from = at + 1;
  }
}

// A word with neither '$' (its expansion could hold anything) nor '\\'
// (the unquoting searches drop escapes): nothing in it needs a search.
bool is_plain_word(const char *word, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (word[i] == '$' || word[i] == '\\') return false;
  return true;
}

// How plain_rule_colon sees each character: most are plain, blanks too.
enum plain_kind : unsigned char { pk_plain, pk_colon, pk_end, pk_special };

constexpr std::array<plain_kind, 256> plain_kinds = [] {
  std::array<plain_kind, 256> kinds{};
  kinds['\0'] = pk_end;
  kinds[':'] = pk_colon;
  // References, escapes, comments, inline recipes, assignments, archive
  // groups, wildcards and '~'; a newline only follows an escape.
  for (unsigned char c : std::string_view("$\\#;=()*?[~\n"))
    kinds[c] = pk_special;
  return kinds;
}();

// Moves `p` to the next character that is not plain and tells its kind.
plain_kind next_stop(char *&p) {
  while (plain_kinds[static_cast<unsigned char>(*p)] == pk_plain) ++p;
  return plain_kinds[static_cast<unsigned char>(*p)];
}

// The colon of a rule line with one colon and nothing else that the
// word-by-word reading below would act on: targets before it, the rest
// after it, both as written.  Most rule lines are such.  Null for any
// other line, and on hosts whose names may hold a drive's colon.
char *plain_rule_colon(char *line) {
  if (host().drive_letters) return nullptr;
  char *p = line;
  while (is_blank(*p)) ++p;
  // A target first, then the one colon, then plain text to the end.
  if (plain_kinds[static_cast<unsigned char>(*p)] != pk_plain ||
      next_stop(p) != pk_colon)
    return nullptr;
  char *colon = p++;
  return next_stop(p) == pk_end ? colon : nullptr;
}

// Expands the words of the line until one holds the separating colon.
// False when the line ends first.
bool expand_to_colon(char *line, rule_line_parts *parts,
                     std::string *expanded_out) {
  std::string expanded;
  const char *p = line;
  for (;;) {
    const char *start;
    size_t length;
    if (next_rule_word(p, nullptr, &start, &length) == rw_end) break;
    p = start + length;
    if (!expanded.empty()) expanded += ' ';
    size_t base = expanded.size();
    // A word without '$' is its own expansion.
    if (memchr(start, '$', length))
      expanded += expand(std::string(start, length).c_str());
    else
      expanded.append(start, length);
    // The line was cut at its first unquoted ';' before this, so a word
    // without '$' or '\\' holds none; its only colon can be a drive's.
    if (is_plain_word(start, length) && !memchr(start, ':', length)) {
      if (!*p) break;
      continue;
    }
    if (!parts->has_inline_recipe) {
      char *semicolon = find_unquoted(expanded.data() + base, cc_semicolon);
      resync(expanded, base);
      if (semicolon) {
        size_t at = static_cast<size_t>(semicolon - expanded.data());
        parts->has_inline_recipe = true;
        parts->inline_recipe = expanded.substr(at + 1) + expand(p);
        expanded.resize(at);
        p = "";
      }
    }
    size_t colon = find_separator_colon(expanded, base);
    if (colon != std::string::npos) {
      parts->targets = expanded.substr(0, colon);
      parts->rest = expanded.substr(colon + 1);
      parts->unexpanded = *p ? p : nullptr;
      return true;
    }
    if (!*p) break;
  }
  *expanded_out = expanded;
  return false;
}

bool is_all_space(const std::string &text) {
  for (char c : text)
    if (!is_space(c)) return false;
  return true;
}

// A static pattern's ':' in the text after the rule's colon: not escaped by
// an odd run of backslashes and not a drive letter's colon.
char *find_static_pattern_colon(char *text) {
  for (char *p = strchr(text, ':'); p; p = strchr(p + 1, ':')) {
    long run = 0;
    while (p - run > text && p[-1 - run] == '\\') ++run;
    if (run % 2 == 0 && !is_drive_colon(text, p, ':')) return p;
  }
  return nullptr;
}

void take_static_pattern(eval_state *state, char *text, char *colon) {
  const makefile_location *where = &state->source->location;
  *colon = '\0';
  char *cursor = text;
  auto *names = static_cast<name_item *>(parse_name_sequence(
      &cursor, sizeof(name_item), cc_colon, nullptr, seq_no_glob));
  if (!names) fatal(where, "missing target pattern");
  if (names->next) fatal(where, "multiple target patterns");
  char *copy = xstrdup(names->name);
  char *percent = find_unquoted_percent(copy);
  if (!percent) fatal(where, "target pattern contains no '%%'");
  const char *pattern =
      strcmp(copy, names->name) == 0 ? names->name : strcache_intern(copy);
  state->rule.pattern = pattern;
  state->rule.pattern_percent = pattern + (percent - copy);
  free(copy);
  free_chain(names);
}

void assign_trimmed(std::string *to, const char *text) {
  while (is_space(*text)) ++text;
  size_t length = strlen(text);
  while (length > 0 && is_space(text[length - 1])) --length;
  to->assign(text, length);
}

// .DEFAULT_GOAL, looked up again only when the global set gained or lost a
// name: every rule line asks for it.
struct default_goal_lookup {
  variable *found = nullptr;
  unsigned long generation = ~0ul;
  variable *get() {
    if (generation != vars.global_set_generation) {
      found = find_in_set(".DEFAULT_GOAL", 13, &vars.global_variable_set);
      generation = vars.global_set_generation;
    }
    return found;
  }
} default_goal;

// The first target that can be the default goal becomes .DEFAULT_GOAL,
// unless one was already chosen.
void choose_default_goal(const name_item *targets) {
  variable *goal = default_goal.get();
  if (goal && goal->value[0] != '\0') return;
  for (const name_item *t = targets; t; t = t->next) {
    const char *name = t->name;
    if (strchr(name, '%')) return;
    if (name[0] == '.' && !strpbrk(name, "/\\")) continue;
    if (read_hooks.is_suffix_rule_name && read_hooks.is_suffix_rule_name(name))
      continue;
    define_in_set(".DEFAULT_GOAL", 13, name, origin_makefile, false, nullptr,
                  nullptr);
    return;
  }
}

void hand_on_target_variable(eval_state *state, name_item *targets,
                             rule_line_parts *parts,
                             const directive_prefixes &prefixes) {
  std::string text = prefixes.rest;
  if (parts->has_inline_recipe) {
    std::string recipe = parts->inline_recipe;
    join_continued_lines(recipe.data());
    text += ";" + std::string(recipe.c_str());
  }
  variable_origin origin =
      (prefixes.bits & prefix_override) ? origin_override : origin_makefile;
  if (read_hooks.record_target_variable)
    read_hooks.record_target_variable(targets, text.data(), origin,
                                      prefixes.bits, &state->source->location);
  else
    free_chain(targets);
}

// Everything after the separating colon.  The text is gathered in the
// state's buffer, which keeps its room from one rule line to the next.
void finish_rule_line(eval_state *state, name_item *targets,
                      rule_line_parts *parts) {
  if (!targets) {
    state->no_targets = true;
    return;
  }
  bool double_colon = !parts->rest.empty() && parts->rest[0] == ':';
  if (double_colon) parts->rest.erase(0, 1);
  const char *unexpanded = parts->unexpanded ? parts->unexpanded : "";
  std::string &rest = state->rule_text;
  rest.assign(parts->rest).append(unexpanded);
  directive_prefixes prefixes = parse_directive_prefixes(rest.data());
  if (prefixes.bits & prefix_assignment) {
    hand_on_target_variable(state, targets, parts, prefixes);
    return;
  }
  // Text with nothing to expand and no escape to drop is taken as it is.
  if (!is_plain_word(unexpanded, strlen(unexpanded))) {
    std::string copy = unexpanded;
    find_unquoted(copy.data(), cc_equals);  // drops escapes before '='
    rest.assign(parts->rest);
    if (strchr(copy.c_str(), '$'))
      rest += expand(copy.c_str());
    else
      rest += copy.c_str();
  }
  // The search drops escapes only before a ';' it meets.
  if (!parts->has_inline_recipe && strchr(rest.c_str(), ';')) {
    char *semicolon = find_unquoted(rest.data(), cc_semicolon);
    resync(rest, 0);
    if (semicolon) {
      size_t at = static_cast<size_t>(semicolon - rest.data());
      parts->has_inline_recipe = true;
      parts->inline_recipe = rest.substr(at + 1);
      rest.resize(at);
    }
  }
  pending_rule &rule = state->rule;
  rule.recipe_prefix = vars.current_recipe_prefix;
  state->no_targets = false;
  char *prerequisites = rest.data();
  if (char *colon = find_static_pattern_colon(prerequisites)) {
    take_static_pattern(state, prerequisites, colon);
    prerequisites = colon + 1;
  }
  assign_trimmed(&rule.prerequisites, prerequisites);
  rule.double_colon = double_colon;
  if (parts->has_inline_recipe) {
    rule.recipe_line = state->source->location.line_number;
    rule.recipe = parts->inline_recipe + "\n";
  }
  if (state->may_set_default_goal) choose_default_goal(targets);
  rule.targets = targets;
}

// The first word of `text`, up to a blank, as the evaluation loop takes
// it to tell directives from rule lines.
std::string_view first_word(const char *text) {
  text = skip_blanks(text);
  return {text, static_cast<size_t>(word_end(text) - text)};
}

// A word that makes a line that begins with it something other than a rule
// line: a directive, a conditional, or a prefix of an assignment.
bool is_line_keyword(std::string_view word) {
  return is_directive_word(word.data(), word.size()) ||
         is_conditional_word(word.data(), word.size()) ||
         is_prefix_word(word.data(), word.size());
}

// What finish_rule_line does for a line without references, escapes, a
// second colon, ';', '=' or a prefix word after the colon: the text after
// the colon is the prerequisites as written.
void finish_plain_rule_line(eval_state *state, name_item *targets,
                            const char *after_colon) {
  pending_rule &rule = state->rule;
  rule.recipe_prefix = vars.current_recipe_prefix;
  state->no_targets = false;
  assign_trimmed(&rule.prerequisites, after_colon);
  rule.double_colon = false;
  if (state->may_set_default_goal) choose_default_goal(targets);
  rule.targets = targets;
}

// Whether a word of `text` starts with "./", which the general parse of
// names strips.
bool has_dot_slash_word(const char *text) {
  for (const char *p = text; (p = strstr(p, "./")); ++p)
    if (p == text || is_blank(p[-1])) return true;
  return false;
}

// The names of a plain rule line's targets (the text before its colon,
// with no word that starts with "./"), which are taken as written.  The
// text is cut in place while each name is interned.
name_item *plain_targets(char *text) {
  name_item *head = nullptr;
  name_item **tail = &head;
  for (char *p = text;;) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') return head;
    char *start = p;
    while (*p != '\0' && !is_blank(*p)) ++p;
    char saved = *p;
    *p = '\0';
    name_item *item = new_target_record();
    item->name = strcache_intern_len(start, static_cast<size_t>(p - start));
    *p = saved;
    *tail = item;
    tail = &item->next;
  }
}

}  // namespace

// The general reading copies the line, joins, strips comments, looks for
// assignments, prefix words, conditionals and directives, and scans the text
// after the colon several times; a plain rule line needs none of it.
bool eval_plain_rule_line(eval_state *state, char *raw) {
  if (state->ignoring || state->in_ignored_define ||
      *raw == vars.current_recipe_prefix)
    return false;
  char *colon = plain_rule_colon(raw);
  if (!colon || is_line_keyword(first_word(raw))) return false;
  std::string_view after = first_word(colon + 1);
  if (is_prefix_word(after.data(), after.size())) return false;
  record_pending_rule(state);
  state->rule.targets_line = state->source->location.line_number;
  *colon = '\0';
  char *cursor = raw;
  name_item *targets =
      has_dot_slash_word(raw)
          ? static_cast<name_item *>(parse_name_sequence(
                &cursor, sizeof(name_item), cc_end, nullptr, 0))
          : plain_targets(raw);
  if (targets)
    finish_plain_rule_line(state, targets, colon + 1);
  else
    state->no_targets = true;
  return true;
}

void eval_rule_line(eval_state *state, char *raw) {
  const makefile_location *where = &state->source->location;
  if (*raw == vars.current_recipe_prefix)
    fatal(where, "recipe commences before first target");
  record_pending_rule(state);
  state->rule.targets_line = where->line_number;
  rule_line_parts parts;
  if (char *colon = plain_rule_colon(raw)) {
    *colon = '\0';
    if (colon[1]) parts.unexpanded = colon + 1;
    char *cursor = raw;
    finish_rule_line(state,
                     static_cast<name_item *>(parse_name_sequence(
                         &cursor, sizeof(name_item), cc_end, nullptr, 0)),
                     &parts);
    return;
  }
  bool eight_spaces = strncmp(raw, "        ", 8) == 0;

  char *cut = find_unquoted(raw, cc_semicolon | cc_comment | cc_dollar);
  if (cut) {
    if (*cut == ';') {
      parts.has_inline_recipe = true;
      parts.inline_recipe = cut + 1;
    }
    *cut = '\0';
  }
  join_continued_lines(raw);

  const char *start;
  size_t length;
  rule_word_kind first = next_rule_word(raw, nullptr, &start, &length);
  if (first == rw_end) {
    if (parts.has_inline_recipe) fatal(where, "missing rule before recipe");
    return;
  }
  if (first == rw_colon || first == rw_double_colon) {
    state->no_targets = true;
    return;
  }
  std::string expanded;
  if (!expand_to_colon(raw, &parts, &expanded)) {
    if (is_all_space(expanded)) return;
    bool hint = vars.current_recipe_prefix == '\t' && eight_spaces;
    fatal(where, "missing separator%s",
          hint ? " (did you mean TAB instead of 8 spaces?)" : "");
  }
  char *cursor = parts.targets.data();
  auto *targets = static_cast<name_item *>(
      parse_name_sequence(&cursor, sizeof(name_item), cc_end, nullptr, 0));
  finish_rule_line(state, targets, &parts);
}
