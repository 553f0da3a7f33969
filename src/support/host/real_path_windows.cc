// On Windows the absolute name is kept as it is when the file exists; no
// link is resolved and the letter case is not changed.
#include <sys/stat.h>

#include <cerrno>

#include "support/host/real_path.h"

bool host_real_path(const char *, const std::string &absolute_name,
                    std::string &result) {
  struct stat status;
  int failed;
  do {
    failed = stat(absolute_name.c_str(), &status);
  } while (failed != 0 && errno == EINTR);
  if (failed != 0) return false;
  result = absolute_name;
  return true;
}
