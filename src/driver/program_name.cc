/*
 * Takes the name for messages from the last path component of the first argument, and tells
 * whether that argument is a path rather than a bare name.
 */
#include "driver/program_name.h"

#include <cstring>

const char *derive_program_name(char *first_argument,
                                const host_conventions &conventions) {
  if (!first_argument || !*first_argument) return "make";
  // A '/' is taken before any backslash is looked at, so ".exe" is never cut from such a name.
  if (const char *slash = strrchr(first_argument, '/')) return slash + 1;
  if (!conventions.backslash_separates) return first_argument;
  char *backslash = strrchr(first_argument, '\\');
  if (!backslash) return first_argument;
  size_t length = strlen(backslash);
  // For "C:\bin\make.exe", `length` is 9 for "\make.exe", so the argument becomes "C:\bin\make"
  // and "make" is returned.
  if (conventions.strip_exe_suffix && length > 4 &&
      strcmp(backslash + length - 4, ".exe") == 0)
    backslash[length - 4] = '\0';
  return backslash + 1;
}

bool program_argument_needs_full_path(const char *first_argument,
                                      const host_conventions &conventions) {
  if (strchr(first_argument, '/')) return true;
  if (!conventions.backslash_separates) return false;
  return strchr(first_argument, ':') || strchr(first_argument, '\\') ||
         strstr(first_argument, "..") || strncmp(first_argument, "//", 2) == 0;
}
