// Signals on POSIX hosts: the interrupt handler is installed with
// sigaction, and a signal sent to this program alone is passed on to the
// process groups of the recipes and captures.
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/process.h"

namespace {

extern "C" void on_interrupt(int signal_number) {
  int saved_errno = errno;
  interrupt_handler(signal_number);
  errno = saved_errno;
}

void install_one(int signal_number) {
  struct sigaction previous;
  if (sigaction(signal_number, nullptr, &previous) == 0 &&
      previous.sa_handler == SIG_IGN)
    return;  // ignored when we were started (a background job): keep it so
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  // The handler returns: the call it interrupted goes on, and the program
  // acts on the signal at its next safe point.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_interrupt_handlers() {
  install_interrupt_path();
  install_one(SIGINT);
  install_one(SIGTERM);
}

void remember_main_thread() {}

void forward_interrupt_to_children(int signal_number) {
  // Children lead process groups of their own: without this, a signal
  // from the terminal or one sent to this program alone (kill) would leave
  // them running.
  process_forward_signal(signal_number);
}

std::string signal_description(int signal_number) {
  const char *text = strsignal(signal_number);
  return text ? text : "Signal " + std::to_string(signal_number);
}
