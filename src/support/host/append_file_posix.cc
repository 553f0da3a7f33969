// Appending on POSIX: O_APPEND moves to the end and writes in one step, so
// a whole line written by one call lands intact after every earlier one.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/host/append_file.h"

int host_open_append(const char *name, bool truncate) {
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (truncate) flags |= O_TRUNC;
  int descriptor;
  do descriptor = open(name, flags, 0666);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

bool host_append(int descriptor, const char *text, size_t length) {
  while (length > 0) {
    ssize_t written = write(descriptor, text, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

void host_close_append(int descriptor) { close(descriptor); }
