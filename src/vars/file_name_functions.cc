// The file-name functions: dir, basename, notdir, suffix, addprefix,
// addsuffix, abspath, realpath and wildcard.
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/messages.h"
#include "support/host/real_path.h"
#include "support/text.h"
#include "vars/builtin_handlers.h"
#include "vars/file_names.h"
#include "vars/function_text.h"
#include "vars/name_sequence.h"

// The first letter of the called name chooses the work: 'b' gives basename, anything else dir,
// with the host's separator and drive conventions.
char *func_dir_basename(char *o, char **arguments, const char *name) {
  return write_dir_or_basename(o, arguments[0], name[0] == 'b', host());
}

// 's' (suffix) keeps only the text from the last dot; anything else (notdir) keeps what follows
// the last separator.
char *func_notdir_suffix(char *o, char **arguments, const char *name) {
  return write_notdir_or_suffix(o, arguments[0], name[0] == 's', host());
}

char *func_addprefix_addsuffix(char *o, char **arguments, const char *name) {
  // Index 3 tells the two names apart: "addprefix"[3] is 'p' and "addsuffix"[3] is 's'.
  const bool prefix = name[3] == 'p';
  const char *fix = arguments[0];
  const size_t fix_length = strlen(fix);
  word_joiner joined;
  const char *cursor = arguments[1];
  size_t length;
  // Each word gets the fix joined to it; an empty word list writes nothing, whatever the fix.
  while (const char *word = next_word(&cursor, &length)) {
    if (prefix) {
      o = joined.add(o, fix, fix_length);
      o = buffer_append(o, word, length);
    } else {
      o = joined.add(o, word, length);
      o = buffer_append(o, fix, fix_length);
    }
  }
  return o;
}

namespace {

// Null when the directory is unknown, which makes absolute_name drop every relative word.
const char *known_current_directory() {
  return messages.current_directory_known ? messages.current_directory.c_str()
                                          : nullptr;
}

// abspath (resolve false) or realpath of each word.
char *write_absolute_names(char *o, const char *names, bool resolve) {
  word_joiner joined;
  const char *cursor = names;
  size_t length;
  std::string absolute;
  std::string real;
  while (const char *word = next_word(&cursor, &length)) {
    // A word absolute_name rejects (too long, or relative with no known directory) writes nothing
    // and adds no space.
    if (!absolute_name(word, length, known_current_directory(), host(),
                       absolute))
      continue;
    if (!resolve) {
      o = joined.add(o, absolute.data(), absolute.size());
      continue;
    }
    // The word is copied to get a NUL-terminated name; when host_real_path fails the word is left
    // out.
    std::string name(word, length);
    if (host_real_path(name.c_str(), absolute, real))
      o = joined.add(o, real.data(), real.size());
  }
  return o;
}

}  // namespace

char *func_abspath(char *o, char **arguments, const char *) {
  return write_absolute_names(o, arguments[0], false);
}

char *func_realpath(char *o, char **arguments, const char *) {
  return write_absolute_names(o, arguments[0], true);
}

// Only names of existing files remain; "./" is kept and the names are in
// the order the expansion produced them.
char *func_wildcard(char *o, char **arguments, const char *) {
  char *cursor = arguments[0];
  auto *names = static_cast<name_item *>(
      parse_name_sequence(&cursor, sizeof(name_item), cc_end, nullptr,
                          seq_no_strip | seq_exists | seq_no_cache));
  word_joiner joined;
  while (names) {
    // The link is read before the item is freed; each item and its name are freed once copied into
    // the buffer.
    name_item *next = names->next;
    o = joined.add(o, names->name, strlen(names->name));
    free(const_cast<char *>(names->name));
    free(names);
    names = next;
  }
  return o;
}
