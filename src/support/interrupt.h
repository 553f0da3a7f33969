// Interrupts (SIGINT, SIGTERM, the console's Ctrl-C) are only recorded
// where they land: a signal can arrive inside the allocator or the C
// library, where the clean-up (deleting files, printing, exit handlers)
// must not run.  The program acts on a recorded interrupt at its next safe
// point: the reader's line loop, the expansion loop, the goal loop, job
// control and every blocking wait, which wakes on the signal.
#pragma once
#include <csignal>

struct interrupt_state {
  // The signal that arrived (0: none).  Written by the signal handler.
  volatile sig_atomic_t pending_signal = 0;
  // The clean-up has begun; later safe points let it finish undisturbed.
  volatile sig_atomic_t acting = 0;
  // The clean-up, installed by job control at start-up; it ends the
  // program and never returns.
  void (*act)(int signal_number) = nullptr;

  void reset() {
    pending_signal = 0;
    acting = 0;
  }
};

extern interrupt_state interrupts;

// From a signal handler (or the console's thread): records the signal.
// Async-signal-safe.
inline void note_interrupt(int signal_number) {
  interrupts.pending_signal = signal_number;
}

// True when an interrupt waits to be acted on.
inline bool interrupt_waiting() {
  return interrupts.pending_signal != 0 && interrupts.acting == 0;
}

// A safe point: runs the clean-up (which does not return) when an
// interrupt waits and a clean-up is installed.
void act_on_interrupt_slow();
inline void act_on_pending_interrupt() {
  if (interrupt_waiting()) act_on_interrupt_slow();
}
