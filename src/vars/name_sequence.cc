// The name-sequence parser.  Words are found with the escape-aware search,
// so an escaped blank or stop character belongs to the word.
#include "vars/name_sequence.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "output/messages.h"
#include "support/char_class.h"
#include "support/host/host.h"
#include "support/member_name.h"
#include "support/memory.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "support/text.h"
#include "support/unquoted_text.h"
#include "vars/expand.h"

name_sequence_hooks sequence_hooks;

namespace {

// Builds the names into a chain of records, or (`to_list`) into a list of
// interned names.  The choice is made at compile time: the loop that takes
// most names stays as tight as it is with records alone.
template <bool to_list>
struct sequence_builder {
  size_t record_size;
  const char *prefix;
  unsigned flags;
  name_item *head = nullptr;
  name_item *tail = nullptr;
  std::vector<const char *> *names = nullptr;  // with to_list

  void add(std::string name) {
    if (prefix) name.insert(0, prefix);
    link(name.data(), name.size());
  }

  // A word of the text being parsed, which is writable: it is cut off in
  // place for the moment it is interned, instead of being copied.
  void add_word(char *word, size_t length) {
    if (prefix) {
      add(std::string(word, length));
      return;
    }
    char saved = word[length];
    word[length] = '\0';
    link(word, length);
    word[length] = saved;
  }

  void link(const char *name, size_t length) {
    if constexpr (to_list) {
      names->push_back(strcache_intern_len(name, length));
      return;
    }
    auto *item = static_cast<name_item *>(xcalloc(record_size));
    item->name = (flags & seq_no_cache) ? xstrndup(name, length)
                                        : strcache_intern_len(name, length);
    if (tail)
      tail->next = item;
    else
      head = item;
    tail = item;
  }
};

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// End of the word at `p`: the first unescaped blank or stop character that
// is not a drive letter's colon.
char *find_word_end(char *p, uint16_t stop_classes) {
  uint16_t classes = stop_classes | cc_blank;
  char *from = p;
  for (;;) {
    char *end = find_unquoted(from, classes);
    if (!end) return p + strlen(p);
    bool drive = host().drive_letters && !is_blank(*end) && end > p &&
                 is_letter(end[-1]) && (end[1] == '/' || end[1] == '\\');
    if (!drive) return end;
    from = end + 1;
  }
}

// Whether the word [p, end) is kept exactly as written: no "./" to strip,
// no '~', no archive group it could open, no wildcard, nothing to look up.
// Most names are such, and are taken without the steps below.
bool is_plain_word(const char *p, const char *end, unsigned flags) {
  if (flags & seq_exists) return false;
  if (!(flags & seq_no_strip) && end - p > 2 && p[0] == '.' && p[1] == '/')
    return false;
  if (*p == '~') return false;
  for (; p < end; ++p)
    if (*p == '(' || *p == '*' || *p == '?' || *p == '[') return false;
  return true;
}

// The end of the word at `p` (not at a stop) when the word can be taken
// exactly as written, found in one pass: no escape before its end, nothing
// is_plain_word refuses, no colon that could be a drive's.  Null when the
// word needs the general steps.
char *simple_word_end(char *p, uint16_t stop_classes, unsigned flags) {
  if ((flags & seq_exists) || *p == '~') return nullptr;
  if (!(flags & seq_no_strip) && p[0] == '.' && p[1] == '/') return nullptr;
  const uint16_t classes = stop_classes | cc_blank | cc_end;
  char *end = p;
  for (;; ++end) {
    char c = *end;
    if (char_is(c, classes)) break;
    if (c == '(' || c == '*' || c == '?' || c == '[') return nullptr;
  }
  if (end[-1] == '\\') return nullptr;
  if (*end == ':' && host().drive_letters) return nullptr;
  return end;
}

bool at_stop(const char *p, uint16_t stop_classes) {
  return *p == '\0' || char_is(*p, stop_classes);
}

// Whether a later word of the text ends in ')', which closes an archive
// group opened by the current word.
bool group_closes_later(const char *p, uint16_t stop_classes) {
  for (;;) {
    p = skip_blanks(p);
    if (at_stop(p, stop_classes)) return false;
    const char *start = p;
    while (!at_stop(p, stop_classes) && !is_blank(*p)) ++p;
    if (p[-1] == ')' && p > start) return true;
  }
}

void strip_dot_slash(std::string &word) {
  size_t skip = 0;
  while (word.size() - skip > 2 && word.compare(skip, 2, "./") == 0) {
    skip += 2;
    while (skip < word.size() && word[skip] == '/') ++skip;
  }
  word.erase(0, skip);
}

bool has_wildcard(const std::string &name) {
  return name.find_first_of("?*[") != std::string::npos;
}

// archive(member), split as everywhere else; the symbol form
// «lib((entry))» is refused outright.
bool is_archive_name(const std::string &name, std::string *archive,
                     std::string *member) {
  if (!split_archive_member(name.c_str(), archive, member)) return false;
  if (is_symbol_member(*member))
    fatal(nullptr, "attempt to use unsupported feature: '%s'", name.c_str());
  return true;
}

std::vector<std::string> glob_pattern(const std::string &pattern,
                                      unsigned flags) {
  std::vector<std::string> matches;
  glob_status status = sequence_hooks.glob
                           ? sequence_hooks.glob(pattern.c_str(), &matches)
                           : glob_no_match;
  if (status == glob_matched) return matches;
  matches.clear();
  if (status == glob_failed || !(flags & seq_exists))
    matches.push_back(pattern);
  return matches;
}

template <bool to_list>
void add_archive_names(sequence_builder<to_list> &b, const std::string &archive,
                       const std::string &member) {
  for (const std::string &match : glob_pattern(archive, b.flags)) {
    std::vector<std::string> members;
    if (sequence_hooks.archive_members)
      sequence_hooks.archive_members(match.c_str(), member.c_str(), &members);
    // A name that names no member is kept as written, except where only
    // existing names may come out ($(wildcard)).
    if (members.empty() && !(b.flags & seq_exists))
      members.push_back(match + "(" + member + ")");
    for (const std::string &each : members) b.add(each);
  }
}

// Steps after a word was cut out: '~', archive members, wildcards.
template <bool to_list>
void add_expanded_name(sequence_builder<to_list> &b, std::string name) {
  if (b.flags & seq_no_glob) {
    b.add(std::move(name));
    return;
  }
  if (name[0] == '~') {
    if (char *home = expand_tilde(name.c_str())) {
      name = home;
      free(home);
    }
  }
  std::string archive, member;
  if (!(b.flags & seq_no_archive) && is_archive_name(name, &archive, &member) &&
      (has_wildcard(name) || (b.flags & seq_exists))) {
    add_archive_names(b, archive, member);
    return;
  }
  if (!has_wildcard(name) && !(b.flags & seq_exists)) {
    b.add(std::move(name));
    return;
  }
  std::vector<std::string> matches = glob_pattern(name, b.flags);
  for (auto match = matches.rbegin(); match != matches.rend(); ++match)
    b.add(*match);
}

}  // namespace

namespace {

template <bool to_list>
void parse_into(sequence_builder<to_list> &b, char **cursor,
                uint16_t stop_classes) {
  const unsigned flags = b.flags;
  std::string group;  // "lib(" while inside an archive group
  char *p = *cursor;
  for (;;) {
    p = skip_blanks(p);
    if (at_stop(p, stop_classes)) break;
    // The one-pass scan serves the records, which take the words of every
    // rule line; a list takes the general steps, which find the same words.
    if (!to_list && group.empty()) {
      if (char *end = simple_word_end(p, stop_classes, flags)) {
        b.add_word(p, static_cast<size_t>(end - p));
        p = end;
        continue;
      }
    }
    char *end = find_word_end(p, stop_classes);
    if (group.empty() && is_plain_word(p, end, flags)) {
      b.add_word(p, static_cast<size_t>(end - p));
      p = end;
      continue;
    }
    std::string word(p, end);
    p = end;
    if (!(flags & seq_no_strip)) strip_dot_slash(word);
    if (word.empty()) word = "./";
    if (!(flags & seq_no_archive)) {
      if (!group.empty()) {
        bool closes = word.back() == ')';
        if (closes) word.pop_back();
        std::string archive = group;
        if (closes) group.clear();
        if (word.empty()) continue;
        word = archive + word + ")";
      } else {
        size_t open = word.find('(', 1);
        if (open != std::string::npos && word.back() != ')' &&
            group_closes_later(p, stop_classes)) {
          group = word.substr(0, open + 1);
          word.erase(0, open + 1);
          if (word.empty()) continue;
          word = group + word + ")";
        }
      }
    }
    add_expanded_name(b, word);
  }
  *cursor = p;
}

}  // namespace

void *parse_name_sequence(char **cursor, size_t record_size,
                          uint16_t stop_classes, const char *prefix,
                          unsigned flags) {
  sequence_builder<false> b{
      record_size < sizeof(name_item) ? sizeof(name_item) : record_size, prefix,
      flags};
  parse_into(b, cursor, stop_classes);
  return b.head;
}

void parse_name_list(char **cursor, uint16_t stop_classes, unsigned flags,
                     std::vector<const char *> *names) {
  sequence_builder<true> b{sizeof(name_item), nullptr, flags & ~seq_no_cache};
  b.names = names;
  parse_into(b, cursor, stop_classes);
}

char *expand_tilde(const char *name) {
  if (name[0] != '~' || (name[1] != '\0' && name[1] != '/')) return nullptr;
  int saved_warning = settings.warn_undefined_variables;
  settings.warn_undefined_variables = 0;
  std::string home = expand("$(HOME)");
  settings.warn_undefined_variables = saved_warning;
  if (home.empty()) {
    const char *environment_home = getenv("HOME");
    if (!environment_home) return nullptr;
    home = environment_home;
  }
  return xstrdup((home + (name + 1)).c_str());
}
