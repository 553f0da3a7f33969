// File times and touching with the C runtime of Windows: times have whole
// seconds there.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "support/host/file_time.h"

file_time_outcome read_file_time(const char *name, int64_t *seconds,
                                 long *nanoseconds) {
  struct _stat64 st;
  if (_stat64(name, &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? file_time_missing
                                               : file_time_failed;
  *seconds = static_cast<int64_t>(st.st_mtime);
  *nanoseconds = 0;
  return file_time_found;
}

// The runtime's times of open files and of names are not promised to be
// converted alike, so the time is left to read_file_time.
open_file_status read_open_file_status(int descriptor) {
  open_file_status status;
  struct _stat64 st;
  if (_fstat64(descriptor, &st) != 0 || !(st.st_mode & _S_IFREG)) return status;
  status.regular = true;
  status.size = static_cast<uint64_t>(st.st_size);
  return status;
}

uint64_t read_change_stamp(const char *name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return 0;
  const FILETIME &t = data.ftLastWriteTime;
  return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) +
         1;
}

namespace {

const char *fail(int fd, const char *step) {
  int saved = errno;
  _close(fd);
  errno = saved;
  return step;
}

}  // namespace

const char *rewrite_first_byte(const char *name) {
  int fd = _open(name, _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return "open";
  struct _stat64 st;
  if (_fstat64(fd, &st) != 0) return fail(fd, "fstat");
  char byte = 0;
  if (_read(fd, &byte, 1) < 0) return fail(fd, "read");
  if (_lseeki64(fd, 0, SEEK_SET) < 0) return fail(fd, "lseek");
  if (_write(fd, &byte, 1) < 0) return fail(fd, "write");
  if (st.st_size == 0) {
    _close(fd);
    fd = _open(name, _O_RDWR | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return "open";
  }
  _close(fd);
  return nullptr;
}
