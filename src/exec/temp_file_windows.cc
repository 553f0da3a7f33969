// Batch files on Windows: created exclusively, with the temporary
// attribute, opened in binary mode (the lines are written as they are).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "exec/process.h"
#include "exec/temp_batch_file.h"

create_outcome create_new_file(const char *path, FILE **stream,
                               std::string *error_text) {
  HANDLE handle =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS)
      return create_exists;
    *error_text = process_error_text(static_cast<int>(failure));
    return create_failed;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR);
  *stream = fd >= 0 ? _fdopen(fd, "w+b") : nullptr;
  if (!*stream) {
    *error_text = "Cannot create a temporary file";
    if (fd >= 0)
      _close(fd);
    else
      CloseHandle(handle);
    DeleteFileA(path);
    return create_failed;
  }
  return create_made;
}
