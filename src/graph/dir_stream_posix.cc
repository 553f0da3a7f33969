// Directory listing and directory status on POSIX hosts: opendir/readdir
// and stat.  Every file system counts as "other": directory times are
// trusted at full resolution.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "graph/dir_cache.h"
#include "graph/dir_stream.h"
#include "support/memory.h"

struct directory_stream {
  DIR *handle;
};

bool query_directory_status(const char *path, directory_status *status) {
  struct stat info;
  int result;
  do result = stat(path, &info);
  while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  status->device = static_cast<uint64_t>(info.st_dev);
  status->identity = static_cast<uint64_t>(info.st_ino);
  status->mtime =
      timestamp_from_seconds(path, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  status->is_directory = S_ISDIR(info.st_mode);
  return true;
}

uint8_t file_system_kind_of(const char *) { return fs_other; }

file_timestamp directory_clock_now() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return timestamp_from_seconds(nullptr, now.tv_sec, now.tv_nsec);
}

directory_stream *open_directory_stream(const char *path) {
  DIR *handle;
  do handle = opendir(path);
  while (!handle && errno == EINTR);
  if (!handle) return nullptr;
  auto *stream =
      static_cast<directory_stream *>(xmalloc(sizeof(directory_stream)));
  stream->handle = handle;
  return stream;
}

const char *read_directory_stream(directory_stream *stream) {
  for (;;) {
    errno = 0;
    struct dirent *entry = readdir(stream->handle);
    if (entry) return entry->d_name;
    if (errno != EINTR) return nullptr;
  }
}

void close_directory_stream(directory_stream *stream) {
  closedir(stream->handle);
  free(stream);
}

file_timestamp directory_racy_margin(file_timestamp mtime) {
  // Kernel file times advance with the scheduler tick (at most 10 ms); a
  // time without a fractional part may come from a file system that keeps
  // whole seconds (or two seconds).
  if (mtime >= timestamp_first_existing && timestamp_nanoseconds(mtime) == 0)
    return 2 * timestamp_ticks_per_second;
  return timestamp_ticks_per_second / 20;
}

bool query_link_status(const char *path, bool *is_directory) {
  struct stat info;
  int result;
  do result = lstat(path, &info);
  while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  *is_directory = S_ISDIR(info.st_mode);
  return true;
}
