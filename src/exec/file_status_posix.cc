// The status of a target file, for the removal of half-made targets.
#include <sys/stat.h>

#include <cerrno>

#include "exec/job_internal.h"

bool regular_file_time(const char *name, int64_t *seconds, long *nanoseconds) {
  struct stat info;
  int result;
  do result = stat(name, &info);
  while (result != 0 && errno == EINTR);
  if (result != 0 || !S_ISREG(info.st_mode)) return false;
  *seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  *nanoseconds = static_cast<long>(info.st_mtim.tv_nsec);
  return true;
}
