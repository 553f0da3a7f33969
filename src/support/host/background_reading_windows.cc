// Background reading on Windows: signals are delivered on threads of the
// console's, never to this one, and opening a file has no effect on any
// other process.  The file is opened the way the main thread opens a
// makefile, so the text read is the same.
#include <fcntl.h>
#include <io.h>

#include <system_error>

#include "support/host/background_reading.h"

std::thread start_signal_free_thread(void (*body)()) {
  try {
    return std::thread(body);
  } catch (const std::system_error &) {
    return std::thread();
  }
}

int open_regular_file(const char *name) { return open(name, O_RDONLY); }
