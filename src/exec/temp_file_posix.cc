// Batch files on POSIX hosts (written only by tests of the Windows rules):
// created exclusively.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "exec/temp_batch_file.h"

create_outcome create_new_file(const char *path, FILE **stream,
                               std::string *error_text) {
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return create_exists;
    *error_text = strerror(errno);
    return create_failed;
  }
  *stream = fdopen(fd, "w+");
  if (!*stream) {
    *error_text = strerror(errno);
    close(fd);
    unlink(path);
    return create_failed;
  }
  return create_made;
}
