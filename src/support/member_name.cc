/*
 * Splits and classifies archive member names by character positions alone: the name must end in
 * ')', and the archive part ends at the first '(' after the first character.
 */
#include "support/member_name.h"

#include <cstring>

bool split_archive_member(const char *name, std::string *archive,
                          std::string *member) {
  size_t length = strlen(name);
  // Four characters is the shortest member name, «a(b)».
  if (length < 4 || name[length - 1] != ')') return false;
  const char *open = strchr(name + 1, '(');
  if (!open || open + 1 >= name + length - 1) return false;
  if (archive) archive->assign(name, static_cast<size_t>(open - name));
  if (member) member->assign(open + 1, name + length - 1);
  return true;
}

bool is_symbol_member(const std::string &member) {
  return member.size() >= 2 && member.front() == '(' && member.back() == ')';
}
