// Direct output to the real streams.  Buffering per job under -O hooks in
// here; until then every text goes straight to stdout or stderr.
#include "output/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "driver/settings.h"
#include "output/messages.h"

output *current_output = nullptr;

namespace {

struct output_state {
  int stdout_failure = 0;  // errno of the first failed write to stdout
  bool stdout_closed = false;
  bool set_up = false;
  char stdout_buffer[512];
};

output_state state;

}  // namespace

void note_stdout_write_failure() {
  if (state.stdout_failure == 0) state.stdout_failure = errno ? errno : EIO;
}

int stdout_write_errno() { return state.stdout_failure; }

void output_mark_stdout_closed() { state.stdout_closed = true; }

void output_prepare() {
  if (state.stdout_closed) return;
  bool synchronised = settings.output_sync_mode == output_sync_line ||
                      settings.output_sync_mode == output_sync_target;
  if (!synchronised && !messages.directory_announced &&
      settings.print_directory) {
    messages.directory_announced = announce_directory(true);
  }
}

void output_text(output *, bool to_error_stream, const char *text,
                 size_t length) {
  FILE *stream = to_error_stream ? stderr : stdout;
  if (!to_error_stream && state.stdout_closed) return;
  // Keep the two streams in order when both go to the same terminal.
  if (to_error_stream) fflush(stdout);
  if (fwrite(text, 1, length, stream) != length && !to_error_stream)
    note_stdout_write_failure();
  if (fflush(stream) != 0 && !to_error_stream) note_stdout_write_failure();
}

void output_setup() {
  if (state.set_up) return;
  state.set_up = true;
  setvbuf(stdout, state.stdout_buffer, _IOLBF, sizeof state.stdout_buffer);
  atexit(check_stdout_at_exit);
}

void output_close() {
  if (messages.directory_announced && !state.stdout_closed) {
    announce_directory(false);
    messages.directory_announced = false;
  }
  fflush(stdout);
}
