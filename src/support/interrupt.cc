/*
 * Runs the installed clean-up; acting is set first so that safe points reached during the clean-up
 * do not start it again.
 */
#include "support/interrupt.h"

interrupt_state interrupts;

void act_on_interrupt_slow() {
  if (!interrupts.act) return;
  interrupts.acting = 1;
  interrupts.act(interrupts.pending_signal);
}
