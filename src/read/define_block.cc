// Define blocks.  The body is collected verbatim (continuations collapsed)
// with nested define/endef pairs kept, so a variable may itself hold a
// define block that an eval reads later.
#include "read/define_block.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "output/messages.h"
#include "read/line_source.h"
#include "read/line_text.h"
#include "support/char_class.h"
#include "support/memory.h"
#include "support/text.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"

namespace {

// The expanded, trimmed name of a define or undefine; empty is fatal.
char *expanded_name(const char *text, const makefile_location *where) {
  char *name = expand_to_new(text, nullptr);
  char *start = skip_blanks(name);
  char *end = start + strlen(start);
  while (end > start && is_blank(end[-1])) --end;
  if (end == start) fatal(where, "empty variable name");
  *end = '\0';
  memmove(name, start, static_cast<size_t>(end - start) + 1);
  return name;
}

// The body lines up to the endef that closes the define read at `where`.
std::string collect_body(line_source *source, const makefile_location &where) {
  std::string body;
  unsigned nesting = 1;
  for (;;) {
    if (next_logical_line(source) < 0)
      fatal(&where, "missing 'endef', unterminated 'define'");
    char *line = source->line;
    join_continued_lines(line);
    if (*line != vars.current_recipe_prefix) {
      const char *after;
      if (line_starts_with_word(line, "define", &after)) {
        ++nesting;
      } else if (line_starts_with_word(line, "endef", &after)) {
        std::string rest = after;  // the body keeps nested lines whole
        strip_comment(rest.data());
        if (*skip_blanks(rest.c_str()) != '\0')
          error(&source->location, "extraneous text after 'endef' directive");
        if (--nesting == 0) return body;
      }
    }
    body += line;
    body += '\n';
  }
}

}  // namespace

bool line_starts_with_word(const char *line, const char *word,
                           const char **after) {
  const char *p = skip_blanks(line);
  size_t length = strlen(word);
  if (strncmp(p, word, length) != 0) return false;
  if (p[length] != '\0' && !is_blank(p[length])) return false;
  *after = p + length;
  return true;
}

variable *read_define(char *text, variable_origin origin, line_source *source) {
  makefile_location where = source->location;
  variable parsed{};
  variable_flavor flavor = flavor_recursive;
  char *name_text = text;
  if (char *after = parse_assignment(text, &parsed)) {
    flavor = parsed.flavor;
    if (*skip_blanks(after) != '\0')
      error(&where, "extraneous text after 'define' directive");
    name_text = parsed.name;
    name_text[parsed.name_length] = '\0';
  }
  char *name = expanded_name(name_text, &where);
  std::string body = collect_body(source, where);
  if (!body.empty()) body.pop_back();  // the final newline
  variable *v =
      assign_variable(&where, name, body.c_str(), origin, flavor, false);
  free(name);
  return v;
}

void do_undefine(char *text, variable_origin origin,
                 const makefile_location *where) {
  char *name = expanded_name(text, where);
  remove_from_set(name, strlen(name), origin, nullptr);
  free(name);
}
