// The status of a target file, for the removal of half-made targets.
// Windows file times are kept to the whole second here, as everywhere.
#include <sys/stat.h>

#include <cerrno>

#include "exec/job_internal.h"

bool regular_file_time(const char *name, int64_t *seconds, long *nanoseconds) {
  struct _stat64 info;
  int result;
  do result = _stat64(name, &info);
  while (result != 0 && errno == EINTR);
  if (result != 0 || !(info.st_mode & _S_IFREG)) return false;
  *seconds = static_cast<int64_t>(info.st_mtime);
  *nanoseconds = 0;
  return true;
}
