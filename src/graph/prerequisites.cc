// Prerequisite lists: parsing a prerequisite text into links, substituting
// a static pattern's stem, resolving names to file records, and copying.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "graph/file.h"
#include "support/char_class.h"
#include "support/memory.h"
#include "support/permanent_storage.h"
#include "support/strcache.h"
#include "support/unquoted_text.h"
#include "vars/name_sequence.h"

namespace {

prereq_link *parse_links(char **cursor, uint16_t stop_classes) {
  return static_cast<prereq_link *>(parse_name_sequence(
      cursor, sizeof(prereq_link), stop_classes, nullptr, 0));
}

// The name with its first unescaped '%' replaced by `stem`; false when the
// name has no such '%' (the name is then left alone).
bool substitute_stem(const char *name, const char *stem, std::string *result) {
  char *copy = xstrdup(name);
  char *percent = find_unquoted_percent(copy);
  if (percent) {
    *result = std::string(copy, percent) + stem + (percent + 1);
  }
  free(copy);
  return percent != nullptr;
}

// Links live as long as the graph, but a few are dropped (circular
// prerequisites, finished goals, rewritten lists): dropped links are kept
// for the next ones instead of going back to the system allocator, so that
// a link costs its own size and no allocator header.
struct link_pool {
  prereq_link *unused = nullptr;
} links_pool;

// Characters a prerequisite text must not hold for split_plain_text():
// references, escapes, the order-only bar, patterns, archive groups,
// wildcards, '~', and the separators of other constructs.
constexpr std::array<bool, 256> needs_parsing = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("$\\|%()*?[~:;=#")) table[c] = true;
  return table;
}();

// Whether `text` is a list of names that the general parse would take
// exactly as written: nothing above, and no word that starts with "./".
bool is_plain_text(const char *text) {
  bool word_start = true;
  for (const char *p = text; *p; ++p) {
    if (needs_parsing[static_cast<unsigned char>(*p)]) return false;
    if (word_start && p[0] == '.' && p[1] == '/') return false;
    word_start = is_blank(*p);
  }
  return true;
}

// Each name of a plain text (see is_plain_text) interned and entered with
// one hash of its text.  The text is cut in place while a name is interned.
prereq_link *split_plain_text(char *text) {
  prereq_link *head = nullptr;
  prereq_link **tail = &head;
  char *p = text;
  for (;;) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') break;
    char *start = p;
    while (*p != '\0' && !is_blank(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);
    uint32_t hash = string_hash_primary_n(start, length);
    char saved = *p;
    *p = '\0';
    const char *name = strcache_intern_hashed(start, length, hash);
    *p = saved;
    prereq_link *link = new_prereq_link();
    link->file = file_find_or_enter_hashed(name, hash);
    *tail = link;
    tail = &link->next;
  }
  return head;
}

}  // namespace

prereq_link *new_prereq_link() {
  prereq_link *link = links_pool.unused;
  if (!link) return permanent_record<prereq_link>();
  links_pool.unused = link->next;
  *link = prereq_link{};
  return link;
}

void free_prereq_link(prereq_link *link) {
  link->next = links_pool.unused;
  links_pool.unused = link;
}

bool enter_plain_prerequisites(char *text, prereq_link **links) {
  if (!is_plain_text(text)) return false;
  *links = split_plain_text(text);
  return true;
}

prereq_link *split_prerequisites(char *text) {
  char *p = text;
  prereq_link *links = parse_links(&p, cc_pipe);
  if (*p != '|') return links;
  ++p;
  prereq_link *order_only = parse_links(&p, cc_end);
  for (prereq_link *l = order_only; l; l = l->next) l->order_only = 1;
  prereq_link **tail = &links;
  while (*tail) tail = &(*tail)->next;
  *tail = order_only;
  return links;
}

prereq_link *enter_prerequisites(prereq_link *list, const char *stem) {
  if (stem) {
    prereq_link **at = &list;
    while (prereq_link *link = *at) {
      std::string replaced;
      if (substitute_stem(link->name, stem, &replaced)) {
        if (replaced.empty()) {
          *at = link->next;
          free_prereq_link(link);
          continue;
        }
        link->name = strcache_intern(replaced.c_str());
      }
      link->static_pattern = 1;
      link->stem = stem;
      at = &link->next;
    }
  }
  for (prereq_link *link = list; link; link = link->next) {
    if (link->needs_second_expansion || !link->name) continue;
    link->file = file_find_or_enter(link->name);
    link->static_pattern = 0;
    link->name = nullptr;
  }
  return list;
}

prereq_link *copy_prerequisites(const prereq_link *list) {
  prereq_link *head = nullptr;
  prereq_link **tail = &head;
  for (; list; list = list->next) {
    prereq_link *copy = new_prereq_link();
    *copy = *list;
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

void free_prerequisites(prereq_link *list) {
  while (list) {
    prereq_link *next = list->next;
    free_prereq_link(list);
    list = next;
  }
}
