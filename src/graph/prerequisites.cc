// Prerequisite lists: parsing a prerequisite text into links, substituting
// a static pattern's stem, resolving names to file records, and copying.
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/file.h"
#include "support/char_class.h"
#include "support/memory.h"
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

}  // namespace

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
          free(link);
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
    auto *copy = static_cast<prereq_link *>(xmalloc(sizeof(prereq_link)));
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
    free(list);
    list = next;
  }
}
