// File times at full resolution and touching, with the POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/host/file_time.h"

file_time_outcome read_file_time(const char *name, int64_t *seconds,
                                 long *nanoseconds) {
  struct stat st;
  int result;
  do result = stat(name, &st);
  while (result != 0 && errno == EINTR);
  if (result != 0)
    return errno == ENOENT || errno == ENOTDIR ? file_time_missing
                                               : file_time_failed;
  *seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  *nanoseconds = static_cast<long>(st.st_mtim.tv_nsec);
  return file_time_found;
}

open_file_status read_open_file_status(int descriptor) {
  open_file_status status;
  struct stat st;
  int result;
  do result = fstat(descriptor, &st);
  while (result != 0 && errno == EINTR);
  if (result != 0 || !S_ISREG(st.st_mode)) return status;
  status.regular = true;
  status.size = static_cast<uint64_t>(st.st_size);
  status.time_known = true;
  status.seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  status.nanoseconds = static_cast<long>(st.st_mtim.tv_nsec);
  return status;
}

uint64_t read_change_stamp(const char *name) {
  int64_t seconds;
  long nanoseconds;
  if (read_file_time(name, &seconds, &nanoseconds) != file_time_found) return 0;
  return static_cast<uint64_t>(seconds) * 1000000000u +
         static_cast<uint64_t>(nanoseconds) + 1;
}

namespace {

// Closes `fd` keeping the errno of the failure being reported.
const char *fail(int fd, const char *step) {
  int saved = errno;
  close(fd);
  errno = saved;
  return step;
}

}  // namespace

const char *rewrite_first_byte(const char *name) {
  int fd = open(name, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return "open";
  struct stat st;
  int result;
  do result = fstat(fd, &st);
  while (result != 0 && errno == EINTR);
  if (result != 0) return fail(fd, "fstat");
  char byte = 0;
  if (read(fd, &byte, 1) < 0) return fail(fd, "read");
  if (lseek(fd, 0, SEEK_SET) < 0) return fail(fd, "lseek");
  if (write(fd, &byte, 1) < 0) return fail(fd, "write");
  // Writing a byte into an empty file would make it one byte long; opening
  // it with truncation changes its time and leaves it empty.
  if (st.st_size == 0) {
    close(fd);
    fd = open(name, O_RDWR | O_TRUNC, 0666);
    if (fd < 0) return "open";
  }
  close(fd);
  return nullptr;
}
