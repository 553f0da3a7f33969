// State that the routing (output.cc) and the holding of output
// (output_hold.cc) share.
#pragma once
#include <cstdint>

#include "output/output.h"

struct output_sync_state {
  bool suppressed = false;       // no lock could be made: mode none for the run
  bool set_up = false;           // output_sync_setup has run
  intptr_t inherited_lock = -1;  // the lock the parent passed, or -1
  bool inherited_judged = false;  // the parent's value was looked at
  intptr_t lock = -1;             // the tree's lock, or -1 (host handle)
  char lock_name[32] = {};        // its --sync-mutex value
  bool same_stream = false;       // the real standard output and error are one
  bool warned_direct = false;     // "cannot hold output" was said
  output *live = nullptr;         // records that hold files
  static constexpr unsigned spare_limit = 8;
  int spare_files[spare_limit] = {};  // emptied hold files kept for reuse
  unsigned spare_count = 0;
  output program_output = {-1, -1, false, false, nullptr};
};
extern output_sync_state sync_state;

// True when output synchronisation is on (a mode other than none, and
// not suppressed).
bool output_sync_active();
// Under -w, a block written out under modes line and target carries its
// own "Entering" and "Leaving" lines.
bool output_blocks_carry_directory();
// Gives a holding record its temporary files (making the lock first).
void output_open_files(output *out);
// Writes into the record's file; when the file cannot take it, writes out
// what was held and this text directly, and the record holds no more.
void output_hold_text(output *out, bool to_error_stream, const char *text,
                      size_t length);
// Writes to the real stream: standard error after flushing standard output,
// so that both keep their order on one terminal.
void output_write_direct(bool to_error_stream, const char *text, size_t length);
