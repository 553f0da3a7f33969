// Output synchronisation on Windows: held output in exclusive
// delete-on-close temporary files, and an inheritable unnamed mutex that
// every sub-make receives.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/host/host.h"
#include "support/host/sync_host.h"

namespace {

// Names are "<dir>zuvmake_tmpf<pid>-<counter in hex>.tmp"; the counter is
// shared by every hold file of the process and wraps once.
struct hold_file_names {
  // Starts at 0, so the first name tried uses 1; the range in use is 1 to 0xffff.
  unsigned counter = 0;
  bool wrapped = false;
};

// Kept between calls, so each hold file goes on from the last counter value.
hold_file_names names;

// After passing 0xffff the counter restarts at 1 once; at the second overflow it returns false, so
// at most 2 × 65535 names are tried per process.
bool next_counter() {
  if (++names.counter <= 0xffff) return true;
  if (names.wrapped) return false;
  names.wrapped = true;
  names.counter = 1;
  return true;
}

HANDLE create_hold_file(const std::string &directory, DWORD *failure) {
  std::string base = directory;
  // Adds a backslash unless the directory already ends in a separator; the default "\" therefore
  // gives "\zuvmake_tmpf…".
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  char name[64];
  snprintf(name, sizeof name, "zuvmake_tmpf%lu-%x.tmp",
           static_cast<unsigned long>(GetCurrentProcessId()), names.counter);
  // CREATE_NEW fails if the name exists, so the file is this call's alone; DELETE access with
  // FILE_FLAG_DELETE_ON_CLOSE removes it when the last handle closes.
  HANDLE handle =
      CreateFileA((base + name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NORMAL |
                      FILE_FLAG_DELETE_ON_CLOSE,
                  nullptr);
  *failure = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  return handle;
}

}  // namespace

int host_hold_file_create() {
  std::string directory = host_temporary_directory();
  bool in_current_directory = false;
  // Tries names until one is created, the counter is used up or the directory grows too long; the
  // loop then ends with EEXIST.
  while (directory.size() + 34 < 1024 && next_counter()) {
    DWORD failure = 0;
    HANDLE handle = create_hold_file(directory, &failure);
    if (handle != INVALID_HANDLE_VALUE) {
      // The descriptor takes ownership of the handle; if wrapping fails, closing the handle
      // deletes the new file, and -1 is returned.
      int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                               _O_RDWR | _O_BINARY);
      if (fd < 0) CloseHandle(handle);
      return fd;
    }
    // A name collision just moves on to the next counter in the same directory.
    if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS)
      continue;
    // Any other failure switches once to the current directory; a second such failure ends with
    // EACCES.
    if (in_current_directory) {
      errno = EACCES;
      return -1;
    }
    // The temporary directory is unusable: the current one will do.
    in_current_directory = true;
    directory = ".";
  }
  errno = EEXIST;
  return -1;
}

bool host_hold_file_truncate(int fd) {
  // Shrinking to 0 does not move the file position, so the seek is needed for the next block to
  // start at offset 0.
  if (_chsize_s(fd, 0) != 0) return false;
  return _lseeki64(fd, 0, SEEK_SET) == 0;
}

namespace {

// Two handles are the same console when their modes agree, the same file
// when volume, index and attributes agree.
bool same_handle_target(HANDLE a, HANDLE b) {
  if (a == b) return true;
  DWORD type = GetFileType(a);
  if (type != GetFileType(b)) return false;
  // Consoles have no file index, so equal console modes are taken as the same console.
  if (type == FILE_TYPE_CHAR) {
    DWORD mode_a = 0, mode_b = 0;
    return GetConsoleMode(a, &mode_a) && GetConsoleMode(b, &mode_b) &&
           mode_a == mode_b;
  }
  BY_HANDLE_FILE_INFORMATION info_a, info_b;
  if (!GetFileInformationByHandle(a, &info_a) ||
      !GetFileInformationByHandle(b, &info_b))
    return false;
  // Volume serial plus the 64-bit file index identify the file; the attributes must match too.
  return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
         info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
         info_a.nFileIndexLow == info_b.nFileIndexLow &&
         info_a.dwFileAttributes == info_b.dwFileAttributes;
}

}  // namespace

bool host_same_output_file(int a, int b) {
  HANDLE first = reinterpret_cast<HANDLE>(_get_osfhandle(a));
  HANDLE second = reinterpret_cast<HANDLE>(_get_osfhandle(b));
  if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE ||
      !first || !second)
    return false;
  return same_handle_target(first, second);
}

int host_binary_stream_mode(FILE *stream) {
  // Flushes first so bytes buffered under the old mode are written in it; _setmode returns the
  // previous mode, or -1, which the restore then skips.
  fflush(stream);
  return _setmode(_fileno(stream), _O_BINARY);
}

void host_restore_stream_mode(FILE *stream, int mode) {
  fflush(stream);
  if (mode != -1) _setmode(_fileno(stream), mode);
}

intptr_t host_sync_lock_create() {
  // Inheritable, so child processes receive the handle at the same value, which is how sub-makes
  // reach the lock.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE mutex = CreateMutexA(&inherit, FALSE, nullptr);
  if (!mutex) {
    fprintf(stderr, "CreateMutex: error %lu\n",
            static_cast<unsigned long>(GetLastError()));
    return no_sync_lock;
  }
  return reinterpret_cast<intptr_t>(mutex);
}

bool host_sync_lock_usable(intptr_t lock) {
  // 0 and -1 are never a lock; GetHandleInformation succeeds only for a handle open in this
  // process.
  if (lock == no_sync_lock || lock == 0) return false;
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(lock), &flags) != 0;
}

bool host_sync_lock_take(intptr_t lock) {
  DWORD result = WaitForSingleObject(reinterpret_cast<HANDLE>(lock), INFINITE);
  // A mutex whose holder died without giving it back is ours now.
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return true;
  // Any other wait result, such as WAIT_FAILED, is reported as ENOLCK.
  errno = ENOLCK;
  return false;
}

bool host_sync_lock_give(intptr_t lock) {
  // ReleaseMutex fails when the calling thread does not own the mutex.
  if (ReleaseMutex(reinterpret_cast<HANDLE>(lock))) return true;
  errno = ENOLCK;
  return false;
}

void host_sync_lock_close(intptr_t lock) {
  CloseHandle(reinterpret_cast<HANDLE>(lock));
}

// The mutex reaches sub-makes by handle inheritance, not through a descriptor.
int host_sync_lock_descriptor(intptr_t) { return -1; }
