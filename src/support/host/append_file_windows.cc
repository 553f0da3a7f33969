// Appending on Windows: a handle opened with FILE_APPEND_DATA alone makes
// every write go to the current end of the file as one operation.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "support/host/append_file.h"

// CREATE_ALWAYS empties an existing file and OPEN_ALWAYS keeps its text; both create a missing
// one. Sharing reads and writes lets other processes of the build hold the file open too.
int host_open_append(const char *name, bool truncate) {
  DWORD disposition = truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  HANDLE handle = CreateFileA(name, FILE_APPEND_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Only a missing directory of the path becomes ENOENT; every other failure is reported as
    // EACCES.
    errno = GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return -1;
  }
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   _O_APPEND | _O_BINARY | _O_NOINHERIT);
  // On success the descriptor owns the handle; on failure the handle is closed here instead.
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

bool host_append(int descriptor, const char *text, size_t length) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, text, static_cast<DWORD>(length), &written,
                   nullptr)) {
      errno = EIO;
      return false;
    }
    text += written;
    length -= written;
  }
  return true;
}

void host_close_append(int descriptor) { _close(descriptor); }
