// Splitting a recipe into command lines: once per recipe, the first time a
// target using it runs.  Each line keeps its text as written (prefixes and
// escaped newlines included); the prefixes only set the line's flags here.
#include <cstdlib>
#include <cstring>

#include "exec/recipe.h"
#include "graph/file.h"
#include "output/messages.h"
#include "read/reader_state.h"
#include "support/memory.h"

namespace {

// The end of the line starting at `line`: its first newline that is not
// escaped by an odd run of backslashes, or the terminating NUL.
const char *command_line_end(const char *line) {
  for (const char *p = line; *p; ++p) {
    if (*p != '\n') continue;
    size_t run = 0;
    while (p - run > line && p[-1 - static_cast<long>(run)] == '\\') ++run;
    if (run % 2 == 0) return p;
  }
  return line + strlen(line);
}

// Inside a variable reference a backslash-newline is no continuation for
// the shell but white space inside the reference: each one (not itself
// escaped) becomes one blank, the blanks before it and after the newline
// dropped, so that «$(subst a,\<newline>   b,x)» reads «$(subst a, b,x)».
// Backslash-newlines outside references are left for the shell.
void fold_newlines_in_references(char *line) {
  char *in = line, *out = line;
  char open = 0, close = 0;
  unsigned depth = 0;
  char *reference_start = nullptr;
  while (*in) {
    if (depth == 0) {
      if (in[0] == '$' && in[1] == '$') {  // a literal dollar sign
        *out++ = *in++;
        *out++ = *in++;
        continue;
      }
      if (in[0] == '$' && (in[1] == '(' || in[1] == '{')) {
        open = in[1];
        close = open == '(' ? ')' : '}';
        depth = 1;
        *out++ = *in++;
        *out++ = *in++;
        reference_start = out;
        continue;
      }
      *out++ = *in++;
      continue;
    }
    if (*in == open) ++depth;
    if (*in == close) --depth;
    if (in[0] == '\\' && in[1] == '\n') {
      size_t run = 0;  // backslashes already written just before this one
      while (out - run > reference_start &&
             out[-1 - static_cast<long>(run)] == '\\')
        ++run;
      if (run % 2 == 0) {
        while (out > reference_start && (out[-1] == ' ' || out[-1] == '\t'))
          --out;
        *out++ = ' ';
        in += 2;
        while (*in == ' ' || *in == '\t') ++in;
        continue;
      }
    }
    *out++ = *in++;
  }
  *out = '\0';
}

}  // namespace

unsigned recipe_line_prefix_flags(const char *line) {
  unsigned flags = 0;
  const char *p = line;
  for (;; ++p) {
    if (*p == '@')
      flags |= line_silent;
    else if (*p == '-')
      flags |= line_ignore_errors;
    else if (*p == '+')
      flags |= line_recursive;
    else if (*p != ' ' && *p != '\t')
      break;
  }
  if (!(flags & line_recursive) &&
      (strstr(p, "$(MAKE)") || strstr(p, "${MAKE}")))
    flags |= line_recursive;
  return flags;
}

bool recipe_is_empty(const char *text) {
  for (const char *p = text; *p; ++p)
    if (!strchr(" \t\n\r\f\v-@", *p)) return false;
  return true;
}

void split_recipe(commands *recipe) {
  if (recipe->lines) return;
  const char *text = recipe->text ? recipe->text : "";
  // One line more than the text has newlines is room enough.
  size_t room = 1;
  if (!reader.one_shell)
    for (const char *p = text; (p = strchr(p, '\n')); ++p) ++room;
  char **lines = static_cast<char **>(xmalloc(room * sizeof(char *)));
  size_t count = 0;
  if (reader.one_shell) {
    size_t length = strlen(text);
    if (length && text[length - 1] == '\n') --length;
    lines[count++] = xstrndup(text, length);
  } else {
    for (const char *p = text; *p;) {
      const char *end = command_line_end(p);
      lines[count++] = xstrndup(p, static_cast<size_t>(end - p));
      p = *end ? end + 1 : end;
    }
  }
  if (count > 65535)
    fatal(&recipe->location, "Recipe has too many lines (%u)",
          static_cast<unsigned>(count));
  recipe->lines = lines;
  recipe->line_flags = static_cast<uint8_t *>(xmalloc(count ? count : 1));
  recipe->line_count = static_cast<uint16_t>(count);
  recipe->any_recursive = false;
  for (size_t i = 0; i < count; ++i) {
    fold_newlines_in_references(lines[i]);
    recipe->line_flags[i] =
        static_cast<uint8_t>(recipe_line_prefix_flags(lines[i]));
    if (recipe->line_flags[i] & line_recursive) recipe->any_recursive = true;
  }
}
