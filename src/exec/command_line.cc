// Recipe line to argument vector: the choice between running a command
// directly and handing it to the shell, and the direct splitting itself.
#include "exec/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/command_line_internal.h"
#include "read/reader_state.h"
#include "support/host/host.h"
#include "support/memory.h"
#include "support/settings.h"
#include "vars/expand.h"
#include "vars/hooks.h"
#include "vars/variable.h"

namespace {

// The state of the word being collected by the fast path.
struct word_walk {
  std::vector<std::string> *words;
  const shell_words *set;
  bool unixy;
  std::string word;
  char quote = 0;  // the open quote, or 0
  bool word_has_equals = false;
  bool seen_plain_word = false;  // a word without '=' has been seen
  bool empty_quoted = false;     // the word holds an empty quoted string
};

// A blank ends the word.  False when the command needs the shell: a
// leading assignment, or a first word that is a shell built-in.
bool end_word(word_walk &w) {
  if (w.word.empty() && !w.empty_quoted) return true;
  if (!w.word_has_equals)
    w.seen_plain_word = true;
  else if (!w.seen_plain_word)
    return false;
  if (w.words->empty() && is_shell_builtin(*w.set, w.word, !w.unixy))
    return false;
  w.words->push_back(w.word);
  w.word.clear();
  w.word_has_equals = false;
  w.empty_quoted = false;
  return true;
}

// One character inside quotes; false when the shell is needed.  Sets
// *ended when a newline ends the command.
bool walk_quoted(word_walk &w, char *&p, char **rest, bool *ended) {
  char c = *p;
  if (c == w.quote) {
    w.quote = 0;
    if (w.word.empty()) w.empty_quoted = true;
  } else if (c == '\\' && p[1] == '\n') {
    // Inside single quotes a POSIX shell keeps backslash-newline.
    if (w.unixy && w.quote == '\'') w.word += "\\\n";
    ++p;
  } else if (c == '\n' && rest) {
    *rest = p + 1;
    *ended = true;
  } else if (w.quote == '"' && w.unixy && (c == '\\' || c == '$' || c == '`')) {
    return false;
  } else if (w.quote == '"' && c == '\\' && p[1] == '"') {
    w.word += '"';
    ++p;
  } else {
    w.word += c;
  }
  return true;
}

// A backslash outside quotes.
void walk_backslash(word_walk &w, char *&p) {
  char next = p[1];
  if (next == '\n') {
    ++p;
    if (w.word.empty())
      while (is_blank(p[1])) ++p;
  } else if (next == '\0') {
    // a backslash at the very end is dropped
  } else if (is_white(next) && !w.unixy) {
    w.word += '\\';
  } else if (next == '\\' || next == '\'' || is_white(next) ||
             strchr(posix_special_characters, next)) {
    w.word += next;
    ++p;
  } else {
    w.word += '\\';
  }
}

// One character outside quotes; false when the shell is needed.
bool walk_plain(word_walk &w, char *&p, char **rest, bool one_shell,
                bool *ended) {
  char c = *p;
  if (strchr(w.set->special, c) || (c == '\n' && one_shell)) return false;
  switch (c) {
    case ' ':
    case '\t':
      if (!end_word(w)) return false;
      while (is_blank(p[1])) ++p;
      break;
    case '\n':
      if (rest) {
        *rest = p + 1;
        *ended = true;
      } else {
        w.word += c;
      }
      break;
    case '"':
    case '\'':
      w.quote = c;
      break;
    case '=':
      if (w.unixy && !w.seen_plain_word) return false;
      w.word += c;
      w.word_has_equals = true;
      break;
    case '\\':
      walk_backslash(w, p);
      break;
    default:
      w.word += c;
  }
  return true;
}

// The characters that go into a word as they are outside quotes: neither
// special to the shell nor one the walk above looks at.  A run of them is
// added at once.
struct plain_characters {
  bool ordinary[256] = {};
  explicit plain_characters(const shell_words &set) {
    for (int c = 1; c < 256; ++c)
      ordinary[c] = !strchr(set.special, c) && !strchr(" \t\n\"'=\\", c);
  }
};

const bool *ordinary_characters(bool unixy) {
  static const plain_characters posix(shell_words_for(true));
  static const plain_characters cmd(shell_words_for(false));
  return unixy ? posix.ordinary : cmd.ordinary;
}

bool is_default_shell(const char *shell) {
  const char *default_shell = shell_settings.default_shell;
  if (strcmp(shell, default_shell) == 0) return true;
  return host_full_path(shell) == host_full_path(default_shell);
}

bool fast_path_allowed(const char *shell, const char *flags, const char *ifs) {
  if (!is_default_shell(shell)) return false;
  for (const char *c = ifs; *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\n') return false;
  return strcmp(flags, "-c") == 0 || strcmp(flags, "-ec") == 0;
}

}  // namespace

bool split_directly(char *line, char **rest, bool unixy, bool one_shell,
                    std::vector<std::string> *words) {
  word_walk w;
  w.words = words;
  w.set = &shell_words_for(unixy);
  w.unixy = unixy;
  const bool *ordinary = ordinary_characters(unixy);
  bool ended = false;
  for (char *p = line; *p && !ended; ++p) {
    if (!w.quote) {
      char *run = p;
      while (ordinary[static_cast<unsigned char>(*run)]) ++run;
      w.word.append(p, static_cast<size_t>(run - p));
      p = run;
      if (!*p) break;
    }
    bool direct = w.quote ? walk_quoted(w, p, rest, &ended)
                          : walk_plain(w, p, rest, one_shell, &ended);
    if (!direct) return false;
  }
  if (w.quote) return false;
  if (!w.word.empty() || w.empty_quoted) words->push_back(w.word);
  if (words->size() == 1 && is_shell_builtin(*w.set, (*words)[0], false))
    return false;
  return true;
}

// The pointers and the texts they point to are one allocation.
char **make_command_argv(const std::vector<std::string> &words) {
  size_t pointers = (words.size() + 1) * sizeof(char *);
  size_t total = pointers;
  for (const std::string &word : words) total += word.size() + 1;
  auto **argv = static_cast<char **>(xmalloc(total));
  char *cursor = reinterpret_cast<char *>(argv) + pointers;
  for (size_t i = 0; i < words.size(); ++i) {
    memcpy(cursor, words[i].c_str(), words[i].size() + 1);
    argv[i] = cursor;
    cursor += words[i].size() + 1;
  }
  argv[words.size()] = nullptr;
  return argv;
}

void free_command_argv(char **argv) { free(argv); }

namespace {

// The words of the command being split, kept from one command to the next
// so that splitting allocates nothing but the argument vector it returns.
std::vector<std::string> split_words;

}  // namespace

char **split_command_line(char *line, char **rest, const char *shell,
                          const char *shell_flags, const char *ifs,
                          unsigned line_flags, char **batch_file) {
  if (rest) *rest = nullptr;
  while (is_blank(*line)) ++line;
  if (*line == '\0') return nullptr;
  const char *flags = shell_flags && *shell_flags
                          ? shell_flags
                          : (reader.posix_mode ? "-ec" : "-c");
  if (fast_path_allowed(shell, flags, ifs ? ifs : "")) {
    std::vector<std::string> &words = split_words;
    words.clear();
    if (split_directly(line, rest, shell_settings.unixy, reader.one_shell,
                       &words))
      return words.empty() ? nullptr : make_command_argv(words);
    if (rest) *rest = nullptr;
  }
  return shell_command_argv(line, rest, shell, flags, line_flags, batch_file);
}

namespace {

// What "$(NAME)" gives in a recipe of `f` (the current scopes when null).
// Every command asks for the shell's three variables, and their values
// almost never hold a reference: such a value is taken as it is, and only
// a value that needs it goes through the expansion engine.  The shell's
// variables are looked up quietly: an unset IFS is normal.
struct shell_variable_text {
  const char *text = "";
  char *expanded = nullptr;  // owned when the engine made `text`

  shell_variable_text(const char *reference, remembered_lookup *lookup,
                      file *f) {
    scope_node *saved = vars.current_set_list;
    if (f) vars.current_set_list = vars_hooks.file_variables(f);
    const variable *v = find_remembered(lookup);
    vars.current_set_list = saved;
    if (!v) return;
    if (!v->append && (!v->recursive || !strchr(v->value, '$'))) {
      text = v->value;
      return;
    }
    int saved_warning = settings.warn_undefined_variables;
    settings.warn_undefined_variables = 0;
    text = expanded = expand_to_new(reference, f);
    settings.warn_undefined_variables = saved_warning;
  }
  ~shell_variable_text() { free(expanded); }
  shell_variable_text(const shell_variable_text &) = delete;
  shell_variable_text &operator=(const shell_variable_text &) = delete;
};

// The shell's variables, looked up for every command.
remembered_lookup shell_lookup{"SHELL"};
remembered_lookup flags_lookup{".SHELLFLAGS"};
remembered_lookup ifs_lookup{"IFS"};

// The shell's name with '/' for every '\\' on hosts where both separate.
std::string shell_name(const char *shell) {
  std::string name = shell;
  if (shell_settings.conventions->host->backslash_separates)
    for (char &c : name)
      if (c == '\\') c = '/';
  return name;
}

}  // namespace

char **build_command_argv(char *line, char **rest, file *f, unsigned line_flags,
                          char **batch_file) {
  shell_variable_text shell("$(SHELL)", &shell_lookup, f);
  shell_variable_text flags("$(.SHELLFLAGS)", &flags_lookup, f);
  shell_variable_text ifs("$(IFS)", &ifs_lookup, f);
  return split_command_line(line, rest, shell_name(shell.text).c_str(),
                            flags.text, ifs.text, line_flags, batch_file);
}

// The shape is looked at before the shell's name, which takes longer.
bool is_noop_command(char *const *argv) {
  return argv && argv[0] && argv[1] && argv[2] && !argv[3] &&
         strcmp(argv[2], ":") == 0 &&
         (strcmp(argv[1], "-c") == 0 || strcmp(argv[1], "-ec") == 0) &&
         is_posix_shell_name(argv[0]);
}
