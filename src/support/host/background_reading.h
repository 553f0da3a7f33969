// What a thread that reads files beside the main thread needs from the
// host: to be started deaf to signals, and to open only files whose opening
// has no effect on anything else.
#pragma once
#include <thread>

// Runs `body` on a new thread that never takes a signal, so that an
// interrupt is still handled by the main thread alone.  The thread is not
// joinable when the host could not start it.
std::thread start_signal_free_thread(void (*body)());

// A descriptor open for reading on `name`, or -1.  Where opening a pipe
// would wake its writer, only a regular file is opened; elsewhere the
// caller's status of the open file tells what it is.
int open_regular_file(const char *name);
