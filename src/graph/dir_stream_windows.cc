// Directory listing and directory status on Windows: the find-file
// services, _stat64 and the volume's file-system name (FAT directories do
// not keep reliable modification times).
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "graph/dir_cache.h"
#include "graph/dir_stream.h"
#include "support/memory.h"

namespace {

// Marks a live stream record; anything else is refused with EINVAL.
constexpr uint32_t stream_tag = 0x44495253;  // "DIRS"

}  // namespace

struct directory_stream {
  uint32_t tag;
  HANDLE find_handle;  // INVALID_HANDLE_VALUE until the first read
  unsigned long names_returned;
  std::string pattern;  // the directory, '/', "*"
  WIN32_FIND_DATAA found;
};

namespace {

// The C library's status call fails on every name that ends in a
// separator, so «sub/» (and «lib\» from a search path) is asked as «sub»
// and must then be a directory, as POSIX hosts answer.  Roots («/», «C:/»)
// are asked whole.
bool status_of(const char *path, struct _stat64 *info) {
  std::string name = path;
  const size_t root = name.size() > 1 && name[1] == ':' ? 3 : 1;
  bool trailing = false;
  while (name.size() > root && (name.back() == '/' || name.back() == '\\')) {
    name.pop_back();
    trailing = true;
  }
  int result;
  do result = _stat64(name.c_str(), info);
  while (result != 0 && errno == EINTR);
  return result == 0 && (!trailing || (info->st_mode & _S_IFDIR));
}

}  // namespace

bool query_directory_status(const char *path, directory_status *status) {
  struct _stat64 info;
  if (!status_of(path, &info)) return false;
  status->device = static_cast<uint32_t>(info.st_dev);
  status->identity = static_cast<uint32_t>(info.st_ctime);
  status->mtime = timestamp_from_seconds(path, info.st_mtime, 0);
  status->is_directory = (info.st_mode & _S_IFDIR) != 0;
  return true;
}

uint8_t file_system_kind_of(const char *full_path) {
  char root[4] = {0};
  strncpy(root, full_path, 3);
  char name[MAX_PATH + 1] = "";
  DWORD serial, longest, flags;
  if (!GetVolumeInformationA(root, nullptr, 0, &serial, &longest, &flags, name,
                             sizeof name))
    return fs_other;
  if (strcmp(name, "FAT") == 0) return fs_fat;
  if (strcmp(name, "NTFS") == 0) return fs_ntfs;
  return fs_other;
}

file_timestamp directory_clock_now() {
  return timestamp_from_seconds(nullptr, static_cast<int64_t>(time(nullptr)),
                                0);
}

directory_stream *open_directory_stream(const char *path) {
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  struct _stat64 info;
  if (!status_of(path, &info)) {
    errno = ENOENT;
    return nullptr;
  }
  if (!(info.st_mode & _S_IFDIR)) {
    errno = ENOTDIR;
    return nullptr;
  }
  auto *stream = new directory_stream;
  stream->tag = stream_tag;
  stream->find_handle = INVALID_HANDLE_VALUE;
  stream->names_returned = 0;
  stream->pattern = path;
  char last = stream->pattern.empty() ? '\0' : stream->pattern.back();
  if (last != '/' && last != '\\') stream->pattern += '/';
  stream->pattern += '*';
  return stream;
}

const char *read_directory_stream(directory_stream *stream) {
  errno = 0;
  if (!stream || stream->tag != stream_tag) {
    errno = EINVAL;
    return nullptr;
  }
  if (stream->find_handle == INVALID_HANDLE_VALUE) {
    stream->find_handle =
        FindFirstFileA(stream->pattern.c_str(), &stream->found);
    if (stream->find_handle == INVALID_HANDLE_VALUE) return nullptr;
  } else if (!FindNextFileA(stream->find_handle, &stream->found)) {
    return nullptr;
  }
  ++stream->names_returned;
  return stream->found.cFileName;
}

void close_directory_stream(directory_stream *stream) {
  if (!stream || stream->tag != stream_tag) return;
  if (stream->find_handle != INVALID_HANDLE_VALUE)
    FindClose(stream->find_handle);
  stream->tag = 0;
  delete stream;
}

// The status call gives whole seconds, so a name added in the same second
// as the directory's last change leaves the time it reads unchanged: a
// listing taken within that second may miss it.  (FAT is rescanned on every
// miss anyway.)
file_timestamp directory_racy_margin(file_timestamp) {
  return timestamp_ticks_per_second;
}

bool query_link_status(const char *path, bool *is_directory) {
  directory_status status;
  if (!query_directory_status(path, &status)) return false;
  *is_directory = status.is_directory;
  return true;
}
