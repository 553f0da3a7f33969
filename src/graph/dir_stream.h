// Reading a directory's names: the host's listing service behind one small
// interface (dir_stream_posix.cc, dir_stream_windows.cc).
#pragma once
#include <cstdint>

#include "graph/file.h"

struct directory_stream;

// What a file-status query on a directory tells the cache.
struct directory_status {
  uint64_t device;
  uint64_t identity;     // creation time (Windows) or inode number (POSIX)
  file_timestamp mtime;  // at the host's full resolution
  bool is_directory;
};

// File status of `path`, repeated while interrupted; false with errno set.
bool query_directory_status(const char *path, directory_status *status);
// The file-system kind (fs_fat, fs_ntfs or fs_other) of the volume holding
// the absolute path `full_path`.
uint8_t file_system_kind_of(const char *full_path);
// The current time at the resolution of file times.
file_timestamp directory_clock_now();

// Opens a stream on the directory `path` (retrying while interrupted);
// null with errno set on failure.
directory_stream *open_directory_stream(const char *path);
// The next name (valid until the next call), or null at the end.  At the
// end errno is 0, or the error that ended the listing.
const char *read_directory_stream(directory_stream *stream);
void close_directory_stream(directory_stream *stream);
// How recently a directory may have changed (given its time) for a listing
// taken now to be possibly incomplete without its time moving: file times
// come from a clock that advances in ticks, so a file made in the same tick
// as the last change leaves the directory's time as it was.  0 where the
// directory's time is trusted as it is.
file_timestamp directory_racy_margin(file_timestamp mtime);
// Whether `path` exists without following a final symbolic link (a
// dangling link exists); *is_directory is set.  Where the host has no
// links, the same as the plain file status.
bool query_link_status(const char *path, bool *is_directory);
