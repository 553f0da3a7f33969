// Signals on POSIX hosts: the interrupt handler is installed with
// sigaction, and a signal sent to this program alone is passed on to the
// recipes' processes.
#include <signal.h>

#include <cstring>
#include <string>

#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/process.h"

namespace {

extern "C" void on_interrupt(int signal_number) {
  interrupt_handler(signal_number);
}

void install_one(int signal_number) {
  struct sigaction previous;
  if (sigaction(signal_number, nullptr, &previous) == 0 &&
      previous.sa_handler == SIG_IGN)
    return;  // ignored when we were started (a background job): keep it so
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  // A second signal waits until the handler is done (it ends the program,
  // or returns when the interrupt is held for a moment).
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_interrupt_handlers() {
  install_one(SIGINT);
  install_one(SIGTERM);
}

void remember_main_thread() {}

void host_interrupt_begin() {}

void host_interrupt_end() {}

void forward_interrupt_to_children(int signal_number) {
  // A terminal's interrupt reaches the children already; one sent to
  // this program alone (kill) would otherwise leave them running.
  process_terminate_all(signal_number);
}

std::string signal_description(int signal_number) {
  const char *text = strsignal(signal_number);
  return text ? text : "Signal " + std::to_string(signal_number);
}
