// Interrupts on Windows: the console calls its control handler on a thread
// of its own.  The handler records the interrupt (the main thread acts on it
// at its next safe point) and, for a termination request, ends the
// children with the main thread suspended, since the process table is the
// main thread's.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "exec/job.h"
#include "exec/job_internal.h"
#include "exec/process.h"
#include "output/debug_print.h"
#include "support/settings.h"

namespace {

struct main_thread_state {
  HANDLE handle = nullptr;
  DWORD id = 0;
  bool suspended = false;
};

main_thread_state main_thread;

void suspend_main_thread() {
  if (!main_thread.handle || GetCurrentThreadId() == main_thread.id) return;
  DWORD count = SuspendThread(main_thread.handle);
  if (count == static_cast<DWORD>(-1)) return;
  main_thread.suspended = true;
  if (count != 0)
    fprintf(stderr, "SuspendThread: suspend count = %ld\n",
            static_cast<long>(count));
}

void resume_main_thread() {
  if (!main_thread.suspended) return;
  main_thread.suspended = false;
  ResumeThread(main_thread.handle);
}

// Runs on a thread of the console's.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interrupt_handler(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      interrupt_handler(SIGTERM);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install_interrupt_handlers() {
  install_interrupt_path();
  remember_main_thread();
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void remember_main_thread() {
  if (main_thread.handle) return;
  main_thread.id = GetCurrentThreadId();
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(),
                       GetCurrentProcess(), &main_thread.handle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    DWORD reason = GetLastError();
    main_thread.handle = nullptr;
    fprintf(stderr, "Determine main thread ID (Error %ld: %s)\n",
            static_cast<long>(reason),
            process_error_text(static_cast<int>(reason)));
    return;
  }
  debug_print(debug_verbose, 0, "Main thread handle = %p\n",
              static_cast<void *>(main_thread.handle));
}

void forward_interrupt_to_children(int signal_number) {
  // Every process of the console receives Ctrl-C itself; only a
  // termination request has to be passed on.
  if (signal_number != SIGTERM) return;
  suspend_main_thread();
  process_forward_signal(SIGTERM);
  resume_main_thread();
}

std::string signal_description(int signal_number) {
  return signal_table_description(signal_number);
}
