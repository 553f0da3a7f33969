// The host's file services that modification times and touching need:
// file_time_posix.cc and file_time_windows.cc carry them out.
#pragma once
#include <cstdint>

enum file_time_outcome {
  file_time_found,    // *seconds and *nanoseconds are set
  file_time_missing,  // the file, or a directory of its path, is missing
  file_time_failed,   // it could not be examined (errno says why)
};

// The modification time of `name`, retrying while interrupted.
file_time_outcome read_file_time(const char *name, int64_t *seconds,
                                 long *nanoseconds);

// What one status call tells of an open file: whether it is a regular
// file, its size, and its modification time where the host reports that
// exactly as read_file_time does for its name.
struct open_file_status {
  bool regular = false;
  uint64_t size = 0;
  bool time_known = false;
  int64_t seconds = 0;
  long nanoseconds = 0;
};
open_file_status read_open_file_status(int descriptor);

// A stamp of the file's last change at the file system's own resolution,
// finer than the whole seconds of modification times on Windows; 0 when
// the file is missing or cannot be examined.  Equal stamps before and after
// a recipe mean the recipe left the file alone.
uint64_t read_change_stamp(const char *name);

// Touches `name` by rewriting its first byte (or truncating it when it is
// empty), creating it when missing.  Null on success, else the name of the
// step that failed ("open", "fstat", "read", "lseek", "write") with errno
// set.
const char *rewrite_first_byte(const char *name);
