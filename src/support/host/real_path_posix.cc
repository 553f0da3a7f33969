// The system's realpath: symbolic links resolved, "." and ".." removed.
#include <cerrno>
#include <cstdlib>

#include "support/host/real_path.h"

bool host_real_path(const char *name, const std::string &,
                    std::string &result) {
  char *resolved;
  // With a null buffer, realpath allocates the result, which is copied and freed below; the call
  // is retried while a signal interrupts it.
  do {
    errno = 0;
    resolved = realpath(name, nullptr);
  } while (!resolved && errno == EINTR);
  if (!resolved) return false;
  result = resolved;
  free(resolved);
  return true;
}
