// Background reading on POSIX hosts: the thread starts with every signal
// blocked, and a file is opened only after its status says it is regular.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "support/host/background_reading.h"

std::thread start_signal_free_thread(void (*body)()) {
  // A new thread inherits the mask of the one that starts it: blocking
  // everything around the start leaves no moment in which a signal could
  // reach the new thread.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread thread;
  try {
    thread = std::thread(body);
  } catch (const std::system_error &) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

int open_regular_file(const char *name) {
  struct stat status;
  int result;
  do result = stat(name, &status);
  while (result != 0 && errno == EINTR);
  if (result != 0 || !S_ISREG(status.st_mode)) return -1;
  // Should the name have become a pipe since, the open still returns at
  // once; the caller checks the status of what it opened.
  int descriptor;
  do descriptor = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}
