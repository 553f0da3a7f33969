// Holding output under -O: each record's temporary files, writing into
// them, and writing a record out as one block under the lock that the
// whole tree of invocations shares.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/messages.h"
#include "output/output.h"
#include "output/output_internal.h"
#include "support/host/host.h"
#include "support/host/sync_host.h"
#include "support/settings.h"

namespace {

void add_live(output *out) {
  out->next_live = sync_state.live;
  sync_state.live = out;
}

void remove_live(output *out) {
  for (output **at = &sync_state.live; *at; at = &(*at)->next_live) {
    if (*at != out) continue;
    *at = out->next_live;
    out->next_live = nullptr;
    return;
  }
}

// A failure while writing a block out: reported the way perror does, and
// never through the messages (which may be held themselves).
void report_copy_failure(const char *call) {
  fprintf(stderr, "%s: %s\n", call, host_error_text(errno));
  fflush(stderr);
}

bool holds_text(int fd) {
  if (fd < 0) return false;
  off_t end;
  while ((end = lseek(fd, 0, SEEK_END)) < 0 && errno == EINTR) {
  }
  return end > 0;
}

// Copies the whole file to `stream`, untranslated.
void copy_file(int fd, FILE *stream) {
  int mode = host_binary_stream_mode(stream);
  if (lseek(fd, 0, SEEK_SET) != 0) {
    report_copy_failure("lseek()");
  } else {
    static char buffer[8192];
    while (true) {
      auto got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) report_copy_failure("read()");
      if (got <= 0) break;
      size_t length = static_cast<size_t>(got);
      if (fwrite(buffer, 1, length, stream) != length || fflush(stream) != 0) {
        if (stream == stdout) note_stdout_write_failure();
        report_copy_failure("fwrite()");
        break;
      }
    }
  }
  host_restore_stream_mode(stream, mode);
}

void empty_file(int fd) {
  if (fd >= 0) host_hold_file_truncate(fd);
}

// A hold file: an emptied one that a finished record gave back (making
// and removing a file for every job would cost more than the job's
// output), or a new one.  A record that cannot get one stops holding
// before the fatal message, which must reach the terminal.
int new_hold_file(output *out) {
  if (sync_state.spare_count > 0)
    return sync_state.spare_files[--sync_state.spare_count];
  int fd = host_hold_file_create();
  if (fd >= 0) return fd;
  int reason = errno;
  if (out->out_fd >= 0) close(out->out_fd);
  out->out_fd = out->err_fd = -1;
  out->buffered = false;
  out->cannot_hold = true;
  errno = reason;
  fatal_with_errno("tmpfile");
}

// A finished record's file is kept for the next one when it is empty.
void give_back_hold_file(int fd) {
  if (sync_state.spare_count < output_sync_state::spare_limit &&
      !holds_text(fd)) {
    sync_state.spare_files[sync_state.spare_count++] = fd;
    return;
  }
  close(fd);
}

// The record's file cannot take more (a full disk): what it held is
// written out, the rest goes straight to the terminal, and the user hears
// of it once.
void stop_holding(output *out, int reason, bool to_error_stream,
                  const char *text, size_t length) {
  std::string rest(text, length);  // the text may be the message buffer
  output_finish(out);
  out->buffered = false;
  out->cannot_hold = true;
  output_text(nullptr, to_error_stream, rest.data(), rest.size());
  if (!sync_state.warned_direct) {
    sync_state.warned_direct = true;
    output *saved = current_output;
    current_output = nullptr;
    error(nullptr,
          "warning: output-sync: cannot hold output (%s); writing it directly",
          host_error_text(reason));
    current_output = saved;
  }
}

}  // namespace

intptr_t parse_sync_lock_name(const char *text) {
  if (!text || !*text) return -1;
  char *end = nullptr;
  errno = 0;
  unsigned long long value = strtoull(text, &end, 16);
  if (end == text || *end || errno != 0 || value > INTPTR_MAX) return -1;
  return static_cast<intptr_t>(value);
}

void output_sync_setup() {
  if (sync_state.set_up || !output_sync_active()) return;
  sync_state.set_up = true;
  intptr_t lock = sync_state.inherited_lock;
  if (lock == -1) lock = host_sync_lock_create();
  if (lock == no_sync_lock) {
    sync_state.suppressed = true;
    sync_state.program_output.buffered = false;
    error(nullptr, "%s%s: %s", "output-sync suppressed: ", "stderr",
          host_error_text(ENOLCK));
    return;
  }
  sync_state.lock = lock;
  snprintf(sync_state.lock_name, sizeof sync_state.lock_name, "0x%" PRIxPTR,
           static_cast<uintptr_t>(lock));
  sync_state.same_stream = host_same_output_file(1, 2);
}

void output_sync_reset() {
  current_output = nullptr;
  while (sync_state.live) output_finish(sync_state.live);
  for (unsigned i = 0; i < sync_state.spare_count; ++i)
    close(sync_state.spare_files[i]);
  if (sync_state.lock != -1 && sync_state.lock != sync_state.inherited_lock)
    host_sync_lock_close(sync_state.lock);
  sync_state = output_sync_state{};
}

const char *output_sync_lock_name() {
  return sync_state.lock == -1 ? nullptr : sync_state.lock_name;
}

int output_sync_lock_descriptor() {
  return sync_state.lock == -1 ? -1
                               : host_sync_lock_descriptor(sync_state.lock);
}

bool output_lock_take() {
  if (sync_state.lock == -1 || !output_sync_active()) return false;
  if (host_sync_lock_take(sync_state.lock)) return true;
  report_copy_failure("fcntl()");
  return false;
}

void output_lock_give(bool taken) {
  if (taken && !host_sync_lock_give(sync_state.lock))
    report_copy_failure("fcntl()");
}

void output_open_files(output *out) {
  output_sync_setup();
  if (!output_sync_active()) {
    out->buffered = false;
    return;
  }
  out->out_fd = new_hold_file(out);
  out->err_fd = sync_state.same_stream ? out->out_fd : new_hold_file(out);
  add_live(out);
}

void output_hold_text(output *out, bool to_error_stream, const char *text,
                      size_t length) {
  int fd = to_error_stream ? out->err_fd : out->out_fd;
  while (lseek(fd, 0, SEEK_END) < 0 && errno == EINTR) {
  }
  while (length > 0) {
    auto written = write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      int reason = written == 0 ? ENOSPC : errno;
      stop_holding(out, reason, to_error_stream, text, length);
      return;
    }
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void output_copy_out(output *out) {
  if (!out) return;
  bool has_out = holds_text(out->out_fd);
  bool has_err = out->err_fd != out->out_fd && holds_text(out->err_fd);
  if (!has_out && !has_err) return;
  bool taken = output_lock_take();
  fflush(stdout);
  bool wrap = output_blocks_carry_directory();
  if (wrap) announce_directory(true);
  if (has_out) copy_file(out->out_fd, stdout);
  if (has_err) copy_file(out->err_fd, stderr);
  if (wrap) announce_directory(false);
  output_lock_give(taken);
  empty_file(out->out_fd);
  if (out->err_fd != out->out_fd) empty_file(out->err_fd);
}

void output_finish(output *out) {
  if (!out) return;
  output_copy_out(out);
  if (out->out_fd >= 0) give_back_hold_file(out->out_fd);
  if (out->err_fd >= 0 && out->err_fd != out->out_fd)
    give_back_hold_file(out->err_fd);
  remove_live(out);
  bool cannot_hold = out->cannot_hold;
  output_init(out);
  out->cannot_hold = cannot_hold;
  if (cannot_hold) out->buffered = false;
}
