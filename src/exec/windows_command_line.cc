// How a Windows program is started, as pure functions: command-line quoting,
// the environment block, the extension search order and "#!" scripts.
#include "exec/windows_command_line.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Builds what starting a Windows program needs, from plain data: each argument quoted so the C
// run-time splits it back unchanged, the whole command line (optionally led by a script's
// interpreter), the environment block sorted ignoring case, a program lookup over a fixed
// extension order, and the interpreter a "#!" line names. Existence checks go through the caller's
// callback, and case folding covers ASCII letters only.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Lowercased bytes compare as unsigned, and a prefix sorts first ("PATH" before "PATH=x"); equal
// strings are not less, as stable_sort requires.
bool less_ignoring_case(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b))
      return static_cast<unsigned char>(lower(*a)) <
             static_cast<unsigned char>(lower(*b));
  return *a == '\0' && *b != '\0';
}

bool ends_ignoring_case(const std::string &text, const char *tail) {
  size_t n = strlen(tail);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(text[text.size() - n + i]) != lower(tail[i])) return false;
  return true;
}

}  // namespace

const char *const windows_program_extensions[] = {".exe", ".cmd", ".bat", "",
                                                  ".com"};

std::string quote_windows_argument(const char *argument) {
  // An empty argument is quoted, or it would vanish from the line.
  bool enclose = *argument == '\0' || strpbrk(argument, " \t") != nullptr;
  std::string out;
  if (enclose) out += '"';
  size_t backslashes = 0;
  for (const char *p = argument; *p; ++p) {
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes escape only before a quote: x\" becomes x\\\" (one backslash becomes three),
    // while a\b stays as it is.
    if (*p == '"')
      out.append(2 * backslashes + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += *p;
  }
  // Trailing backslashes are doubled only before the closing quote, so they cannot escape it.
  out.append(enclose ? 2 * backslashes : backslashes, '\\');
  if (enclose) out += '"';
  return out;
}

std::string windows_command_line(char *const *argv, const char *interpreter,
                                 const char *script_path) {
  std::string line;
  char *const *argument = argv;
  if (interpreter && *interpreter) {
    line = std::string(interpreter) + " " + script_path;
    // The script path takes argv[0]'s place; neither it nor the interpreter is quoted.
    if (*argument) ++argument;
  }
  for (; *argument; ++argument) {
    if (!line.empty()) line += ' ';
    line += quote_windows_argument(*argument);
  }
  return line;
}

std::string windows_environment_block(char *const *environment) {
  std::vector<const char *> entries;
  for (char *const *entry = environment; entry && *entry; ++entry)
    entries.push_back(*entry);
  // Entries equal ignoring case keep their given order.
  std::stable_sort(entries.begin(), entries.end(), less_ignoring_case);
  std::string block;
  for (const char *entry : entries) {
    block += entry;
    block += '\0';
  }
  // The final NUL ends the block; an empty environment yields a single NUL.
  block += '\0';
  return block;
}

bool find_windows_program(const char *name,
                          bool (*lookup)(const std::string &candidate,
                                         std::string *full_path, void *context),
                          void *context, std::string *full_path) {
  for (const char *extension : windows_program_extensions)
    if (lookup(std::string(name) + extension, full_path, context)) return true;
  return false;
}

std::string script_interpreter(const char *bytes, size_t length) {
  if (length < 2 || bytes[0] != '#' || bytes[1] != '!') return std::string();
  size_t end = 2;
  while (end < length && bytes[end] != '\n' && bytes[end] != '\r' &&
         bytes[end] != '\0')
    ++end;
  std::string line(bytes + 2, end - 2);
  size_t slash = line.rfind('/');
  // "#!/bin/sh" gives "sh"; "#!/usr/bin/env python" gives "env python", since only the last '/'
  // counts.
  return slash == std::string::npos ? line : line.substr(slash + 1);
}

bool is_windows_batch_name(const std::string &name) {
  // At least 5 characters, so a bare ".bat" does not count.
  return name.size() >= 5 &&
         (ends_ignoring_case(name, ".bat") || ends_ignoring_case(name, ".cmd"));
}

const char *windows_search_path(char *const *environment) {
  // Only these two spellings match, and the first entry found wins.
  for (char *const *entry = environment; entry && *entry; ++entry)
    if (strncmp(*entry, "PATH=", 5) == 0 || strncmp(*entry, "Path=", 5) == 0)
      return *entry + 5;
  return nullptr;
}
