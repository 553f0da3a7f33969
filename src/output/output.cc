// The route of every text to the terminal: straight to the real streams,
// or into the temporary files of the record that holds it under -O.
// Start-up and exit of the output system live here too.
#include "output/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/messages.h"
#include "output/output_internal.h"
#include "support/host/sync_host.h"
#include "support/memory.h"
#include "support/settings.h"

output *current_output = nullptr;
output_sync_state sync_state;

namespace {

struct output_state {
  int stdout_failure = 0;  // errno of the first failed write to stdout
  bool stdout_closed = false;
  bool set_up = false;
  char stdout_buffer[512];
};

output_state state;

bool holds_startup_messages(int mode) {
  return mode == output_sync_line || mode == output_sync_target;
}

// Every record that still holds something writes it out: runs on every
// exit path, so that no job's output is lost on a fatal error or an
// interrupt.
void write_out_live_records() {
  current_output = nullptr;
  while (sync_state.live) output_finish(sync_state.live);
}

}  // namespace

void note_stdout_write_failure() {
  if (state.stdout_failure == 0) state.stdout_failure = errno ? errno : EIO;
}

int stdout_write_errno() { return state.stdout_failure; }

void output_mark_stdout_closed() { state.stdout_closed = true; }

int output_sync_mode() {
  return sync_state.suppressed ? output_sync_none : settings.output_sync_mode;
}

bool output_sync_active() { return output_sync_mode() != output_sync_none; }

bool output_blocks_carry_directory() {
  return settings.print_directory && output_sync_mode() != output_sync_recurse;
}

void output_prepare() {
  if (current_output && current_output->buffered &&
      current_output->out_fd < 0 && current_output->err_fd < 0)
    output_open_files(current_output);
  if (state.stdout_closed) return;
  if (!holds_startup_messages(output_sync_mode()) &&
      !messages.directory_announced && settings.print_directory) {
    messages.directory_announced = announce_directory(true);
  }
}

void output_write_direct(bool to_error_stream, const char *text,
                         size_t length) {
  FILE *stream = to_error_stream ? stderr : stdout;
  if (!to_error_stream && state.stdout_closed) return;
  // Keep the two streams in order when both go to the same terminal.
  if (to_error_stream) fflush(stdout);
  if (fwrite(text, 1, length, stream) != length && !to_error_stream)
    note_stdout_write_failure();
  if (fflush(stream) != 0 && !to_error_stream) note_stdout_write_failure();
}

void output_text(output *out, bool to_error_stream, const char *text,
                 size_t length) {
  if (out && out->buffered && (out->out_fd >= 0 || out->err_fd >= 0)) {
    output_hold_text(out, to_error_stream, text, length);
    return;
  }
  // A line of this program's own must not land inside another process's
  // block either.
  bool taken = output_lock_take();
  output_write_direct(to_error_stream, text, length);
  output_lock_give(taken);
}

void output_init(output *out) {
  out->out_fd = -1;
  out->err_fd = -1;
  out->buffered = output_sync_mode() != output_sync_none;
  out->cannot_hold = false;
  out->next_live = nullptr;
}

void output_setup() {
  if (state.set_up) return;
  state.set_up = true;
  setvbuf(stdout, state.stdout_buffer, _IOLBF, sizeof state.stdout_buffer);
  memory_exhausted = [] { fatal(nullptr, "virtual memory exhausted"); };
  atexit(check_stdout_at_exit);
  // Registered later, so it runs first: held output reaches standard
  // output before the check closes it.
  atexit(write_out_live_records);
}

void output_sync_configure(const char *inherited_lock_name) {
  // Judged once, at the first decoding, while the program has opened
  // nothing of its own that the number could name by chance.
  if (inherited_lock_name && !sync_state.inherited_judged) {
    sync_state.inherited_judged = true;
    intptr_t lock = parse_sync_lock_name(inherited_lock_name);
    if (host_sync_lock_usable(lock)) sync_state.inherited_lock = lock;
  }
  output *program = &sync_state.program_output;
  bool hold =
      holds_startup_messages(output_sync_mode()) && !program->cannot_hold;
  if (program->buffered && !hold) output_finish(program);
  program->buffered = hold;
  current_output = hold ? program : nullptr;
}

void output_release_startup_messages() {
  output *program = &sync_state.program_output;
  if (current_output == program) current_output = nullptr;
  output_finish(program);
  program->buffered = false;
}

void output_close() {
  if (current_output == &sync_state.program_output) current_output = nullptr;
  write_out_live_records();
  if (messages.directory_announced && !state.stdout_closed) {
    announce_directory(false);
    messages.directory_announced = false;
  }
  fflush(stdout);
}
