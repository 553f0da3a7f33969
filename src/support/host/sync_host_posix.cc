// Output synchronisation on POSIX hosts: held output in unlinked temporary
// files, and an advisory fcntl lock on another unlinked file whose
// descriptor sub-makes inherit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/host/host.h"
#include "support/host/sync_host.h"

namespace {

// A new file in the temporary directory, unlinked at once; the descriptor
// is close-on-exec.  Writes always go to its end, where the children that
// share it write too.
int unlinked_temporary_file(const char *base) {
  std::string name = host_temporary_directory();
  if (name.back() != '/') name += '/';
  name += base;
  name += "XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC | O_APPEND);
  if (fd < 0) return -1;
  unlink(name.c_str());
  return fd;
}

bool set_lock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  while (fcntl(fd, F_SETLKW, &lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

int host_hold_file_create() { return unlinked_temporary_file("zuvmake_tmpf"); }

bool host_hold_file_truncate(int fd) {
  while (ftruncate(fd, 0) != 0)
    if (errno != EINTR) return false;
  return lseek(fd, 0, SEEK_SET) == 0;
}

bool host_same_output_file(int a, int b) {
  struct stat first, second;
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int host_binary_stream_mode(FILE *) { return 0; }
void host_restore_stream_mode(FILE *, int) {}

intptr_t host_sync_lock_create() {
  int fd = unlinked_temporary_file("zuvmake_lock");
  if (fd < 0) {
    perror("mkstemp");
    return no_sync_lock;
  }
  return fd;
}

bool host_sync_lock_usable(intptr_t lock) {
  // Never a standard stream, which a stray MAKEFLAGS could name.
  if (lock <= 2 || lock > 0x7fffffff) return false;
  int fd = static_cast<int>(lock);
  struct stat info;
  // The parent's lock file was unlinked as soon as it was made; a number
  // that names nothing (the parent did not pass it: not a recursive line)
  // or some other file is no lock.
  return fcntl(fd, F_GETFD) >= 0 && fstat(fd, &info) == 0 &&
         S_ISREG(info.st_mode) && info.st_nlink == 0;
}

bool host_sync_lock_take(intptr_t lock) {
  return set_lock(static_cast<int>(lock), F_WRLCK);
}

bool host_sync_lock_give(intptr_t lock) {
  return set_lock(static_cast<int>(lock), F_UNLCK);
}

void host_sync_lock_close(intptr_t lock) { close(static_cast<int>(lock)); }

int host_sync_lock_descriptor(intptr_t lock) { return static_cast<int>(lock); }
