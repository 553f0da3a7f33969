// Directory lists as VPATH, vpath and PATH write them: elements separated
// by blanks and the host's path-list separator.  Where the host has drive
// letters, ':' separates too unless it is a drive's colon («C:/a:D:/b»).
#include <cctype>
#include <cstring>

#include "graph/vpath.h"

char *normalize_path_list(char *text, char delimiter) {
  for (char *p = text; *p; ++p)
    if (*p == ' ' || *p == '\t') *p = delimiter;
  char *start = text;
  while (char *end = strpbrk(start, ":;")) {
    if (end == start + 1) {
      const unsigned char first = static_cast<unsigned char>(*start);
      if (first == ';' || first == ':') {
        // An empty element.
        *start = delimiter;
        *end = delimiter;
      } else if (!isalpha(first)) {
        *end = delimiter;
      } else if (*end == ':') {
        // A drive letter: the element ends at the next separator.
        end = strpbrk(end + 1, ":;");
        if (!end) break;
        *end = delimiter;
      }
      start = end + 1;
    } else if (*start == '"') {
      char *close = strchr(start + 1, '"');
      end = close ? strpbrk(close, ":;") : nullptr;
      if (!end) break;
      *end = delimiter;
      start = end + 1;
    } else {
      *end = delimiter;
      start = end + 1;
    }
  }
  return text;
}

namespace {

bool separates(char c, char separator) {
  return c == ' ' || c == '\t' || c == separator;
}

// One element as a search directory: one trailing '/' dropped (not from
// "/", «C:/» or "C:"); "." means no directory at all.
void add_element(std::string element, const host_conventions &conventions,
                 std::vector<std::string> *directories) {
  const size_t length = element.size();
  const bool drive =
      conventions.drive_letters && length > 1 && element[1] == ':';
  if ((length > 3 || !drive) && length > 1 && element.back() == '/')
    element.pop_back();
  if (element == ".") return;
  directories->push_back(element);
}

}  // namespace

std::vector<std::string> split_search_dirs(
    const char *text, const host_conventions &conventions) {
  std::string copy = text;
  char separator = conventions.path_list_separator;
  if (conventions.drive_letters) {
    separator = ';';
    normalize_path_list(copy.data(), separator);
  }
  std::vector<std::string> directories;
  size_t i = 0;
  while (i < copy.size()) {
    while (i < copy.size() && separates(copy[i], separator)) ++i;
    size_t start = i;
    while (i < copy.size() && !separates(copy[i], separator)) ++i;
    if (i > start)
      add_element(copy.substr(start, i - start), conventions, &directories);
  }
  return directories;
}
