// Splitting a recipe into command lines: once per recipe text, the first time
// a target using it runs.  Each line keeps its text as written (prefixes and
// escaped newlines included); the prefixes only set the line's flags here.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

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

namespace {

// The lines of one recipe text, as split_text_of gives them.
struct split_text {
  char **lines;
  uint8_t *line_flags;
  uint16_t line_count;
  bool any_recursive;
};

split_text split_text_of(const char *text, const commands *recipe) {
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
  split_text split{lines, static_cast<uint8_t *>(xmalloc(count ? count : 1)),
                   static_cast<uint16_t>(count), false};
  for (size_t i = 0; i < count; ++i) {
    fold_newlines_in_references(lines[i]);
    split.line_flags[i] =
        static_cast<uint8_t>(recipe_line_prefix_flags(lines[i]));
    if (split.line_flags[i] & line_recursive) split.any_recursive = true;
  }
  return split;
}

struct text_hash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// Recipes with the same text (many targets' "touch $@", say) share the
// lines split from it, without and with .ONESHELL; the texts are kept as
// copies, so that no key outlives what it names.  The lines are only read
// from (each job expands them into its own).
struct split_texts {
  std::unordered_map<std::string, split_text, text_hash, std::equal_to<>>
      by_text[2];
};

split_texts splits;

}  // namespace

void split_recipe(commands *recipe) {
  if (recipe->lines) return;
  const char *text = recipe->text ? recipe->text : "";
  auto &known = splits.by_text[reader.one_shell ? 1 : 0];
  auto found = known.find(std::string_view(text));
  if (found == known.end())
    found = known.emplace(text, split_text_of(text, recipe)).first;
  const split_text &split = found->second;
  recipe->lines = split.lines;
  recipe->line_count = split.line_count;
  // Each recipe keeps flags of its own: a line whose expansion begins with
  // '+' marks that recipe's line recursive, not every recipe's.
  recipe->line_flags =
      static_cast<uint8_t *>(xmalloc(split.line_count ? split.line_count : 1));
  memcpy(recipe->line_flags, split.line_flags, split.line_count);
  recipe->any_recursive = split.any_recursive;
}
