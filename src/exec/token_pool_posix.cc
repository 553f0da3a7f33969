// The token pool on POSIX hosts: a pipe holding one byte per token.  Its two
// descriptors travel to sub-makes as "--jobserver-auth=R,W", the form other
// POSIX tools (compilers' link-time parallelism, cargo) read, and are
// inherited only by children started for recursive lines.  A sub-make also
// accepts "fifo:PATH", a named pipe another tool made.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "exec/process.h"
#include "exec/recursive_fds.h"
#include "exec/token_pool.h"
#include "output/messages.h"
#include "support/settings.h"

namespace {

constexpr char token_byte = '+';

struct pipe_pool {
  int read_fd = -1;
  int write_fd = -1;
  bool created = false;
  std::string fifo_path;  // set when the pool is a named pipe
};

pipe_pool pool;

// A descriptor number as written in the option value: digits only.
bool parse_descriptor(const char *text, const char *end, int *fd) {
  if (text == end || end - text > 9) return false;
  int value = 0;
  for (const char *p = text; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  *fd = value;
  return true;
}

bool can_read(int flags) { return (flags & O_ACCMODE) != O_WRONLY; }
bool can_write(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

// Both descriptors are open ends of one pipe (the same pipe: a pipe's two
// ends share their inode), readable and writable as their roles need.  A
// sub-make whose parent did not pass them may find the numbers unused or
// reused for unrelated files.
bool is_token_pipe(int read_fd, int write_fd) {
  struct stat read_info, write_info;
  if (fstat(read_fd, &read_info) != 0 || fstat(write_fd, &write_info) != 0)
    return false;
  if (!S_ISFIFO(read_info.st_mode) || !S_ISFIFO(write_info.st_mode))
    return false;
  if (read_info.st_ino != write_info.st_ino ||
      read_info.st_dev != write_info.st_dev)
    return false;
  int read_flags = fcntl(read_fd, F_GETFL),
      write_flags = fcntl(write_fd, F_GETFL);
  return read_flags >= 0 && write_flags >= 0 && can_read(read_flags) &&
         can_write(write_flags);
}

bool join_descriptors(const char *value) {
  const char *comma = strchr(value, ',');
  int read_fd, write_fd;
  if (!comma || !parse_descriptor(value, comma, &read_fd) ||
      !parse_descriptor(comma + 1, comma + strlen(comma), &write_fd))
    return false;
  if (!is_token_pipe(read_fd, write_fd)) return false;
  pool.read_fd = read_fd;
  pool.write_fd = write_fd;
  // Inherited open across exec; from now on only recursive lines get them.
  add_recursive_fd(read_fd);
  add_recursive_fd(write_fd);
  return true;
}

bool join_fifo(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISFIFO(info.st_mode)) return false;
  // Read and write on one descriptor: opening a named pipe so never waits
  // for the other side.  Sub-makes open it by its name themselves.
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  pool.read_fd = pool.write_fd = fd;
  pool.fifo_path = path;
  return true;
}

// Lets the pipe hold `tokens` bytes where the system allows it.
void make_room(int fd, unsigned tokens) {
  int size = fcntl(fd, F_GETPIPE_SZ);
  if (size >= 0 && static_cast<unsigned>(size) < tokens)
    fcntl(fd, F_SETPIPE_SZ,
          tokens > INT_MAX ? INT_MAX : static_cast<int>(tokens));
}

// Writes up to `tokens` bytes without ever waiting; how many went in.
unsigned fill(int fd, unsigned tokens) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  char chunk[4096];
  memset(chunk, token_byte, sizeof chunk);
  unsigned placed = 0;
  while (placed < tokens) {
    size_t want =
        tokens - placed < sizeof chunk ? tokens - placed : sizeof chunk;
    ssize_t wrote = write(fd, chunk, want);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    placed += static_cast<unsigned>(wrote);
  }
  fcntl(fd, F_SETFL, flags);
  return placed;
}

}  // namespace

unsigned token_pool_slot_limit() { return 0; }

unsigned token_pool_create(unsigned tokens) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    int reason = errno;
    fatal(nullptr, "creating jobserver pipe: (Error %d: %s)", reason,
          strerror(reason));
  }
  pool.read_fd = ends[0];
  pool.write_fd = ends[1];
  pool.created = true;
  add_recursive_fd(pool.read_fd);
  add_recursive_fd(pool.write_fd);
  make_room(pool.write_fd, tokens);
  return fill(pool.write_fd, tokens);
}

bool token_pool_join(const char *value) {
  if (strncmp(value, "fifo:", 5) == 0) return join_fifo(value + 5);
  return join_descriptors(value);
}

bool token_pool_in_use() { return pool.read_fd >= 0; }
bool token_pool_created() { return pool.created; }
bool token_pool_private() { return pool.created && pool.fifo_path.empty(); }

std::string token_pool_value() {
  if (!pool.fifo_path.empty()) return "fifo:" + pool.fifo_path;
  return std::to_string(pool.read_fd) + "," + std::to_string(pool.write_fd);
}

string_list *token_pool_option() { return &settings.jobserver_auth; }

std::string token_pool_description() {
  if (!pool.fifo_path.empty()) return "fifo " + pool.fifo_path;
  return "fds " + token_pool_value();
}

int token_pool_wait() { return process_wait_token_or_child(pool.read_fd); }

bool token_pool_release() {
  while (true) {
    ssize_t wrote = write(pool.write_fd, &token_byte, 1);
    if (wrote == 1) return true;
    if (wrote < 0 && errno == EINTR) continue;
    return false;
  }
}

unsigned token_pool_drain() {
  unsigned taken = 0;
  while (true) {
    // Only what is in the pipe now: a read of more could wait for ever.
    int available = 0;
    if (ioctl(pool.read_fd, FIONREAD, &available) != 0 || available <= 0)
      return taken;
    char buffer[4096];
    size_t want = static_cast<size_t>(available) < sizeof buffer
                      ? static_cast<size_t>(available)
                      : sizeof buffer;
    ssize_t got = read(pool.read_fd, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return taken;
    taken += static_cast<unsigned>(got);
  }
}

void token_pool_close() {
  if (pool.read_fd < 0) return;
  remove_recursive_fd(pool.read_fd);
  remove_recursive_fd(pool.write_fd);
  close(pool.read_fd);
  if (pool.write_fd != pool.read_fd) close(pool.write_fd);
  pool = pipe_pool{};
}
