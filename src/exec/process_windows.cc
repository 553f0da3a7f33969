// The process layer on Windows: CreateProcess with a quoted command line and
// a sorted environment block, the program searched with the usual
// extensions, "#!" scripts started through their interpreter, and
// WaitForMultipleObjects over a table of at most 64 children.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/command_line.h"
#include "exec/process.h"
#include "exec/recursive_fds.h"
#include "exec/windows_command_line.h"
#include "output/debug_print.h"
#include "output/messages.h"
#include "support/settings.h"

// One record per child. new_record fills it with the child's three standard handles. process_easy
// adds it to the table, process_wait_next takes it out and fills its status, and process_release
// closes its handles and deletes it.
struct process {
  HANDLE parent_ends[3];  // the program's ends of pipes, when pipes are used
  HANDLE child_ends[3];   // the child's standard handles until it starts
  bool uses_pipes;
  HANDLE handle;  // the running child
  process_status status;
  // Holds a GetLastError value or, after a failed start in process_easy, -1. error_kind says which
  // step set it (one of the process_error_* values).
  int last_error;
  int error_kind;
  // Set by process_easy when process_begin fails and cleared by take_failed_start.
  // table.failed_starts counts the records with it set, so the wait calls hand these back before
  // waiting on any handle.
  bool start_failed;  // ended before it began; not yet collected
};

namespace {

constexpr DWORD control_c_exit = 0xC000013A;  // STATUS_CONTROL_C_EXIT
constexpr int invalid_handle_error = 6;
constexpr int console_interrupt_signal = 2;

// WaitForMultipleObjects takes at most 64 handles.
constexpr unsigned table_limit = MAXIMUM_WAIT_OBJECTS;

// slots[0..count) holds the records not yet collected, in the order they started. table_remove
// keeps that order, and WaitForMultipleObjects reports the lowest signalled index, so when several
// children have ended the earliest started is returned first.
struct process_table {
  process *slots[table_limit];
  unsigned count = 0;
  unsigned failed_starts = 0;
};

process_table table;

// Shifts the later slots down by one. For example, with count 3 and index 0, slots[1] moves to 0,
// slots[2] moves to 1, and count becomes 2. index must be below count.
void table_remove(unsigned index) {
  for (unsigned i = index + 1; i < table.count; ++i)
    table.slots[i - 1] = table.slots[i];
  --table.count;
}

// Null and INVALID_HANDLE_VALUE both mean there is nothing to close. The variable is reset to
// null, so a second call on it closes nothing.
void close_handle(HANDLE &handle) {
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// An inheritable duplicate of `source`; the null device when the program
// has no such standard handle.  Null on failure (GetLastError set).
HANDLE inheritable_copy(HANDLE source, bool for_input) {
  HANDLE copy = nullptr;
  HANDLE self = GetCurrentProcess();
  // A real duplicate is made with inheritance on, so CreateProcessA (called with bInheritHandles
  // TRUE) passes it to the child.
  if (source && source != INVALID_HANDLE_VALUE &&
      DuplicateHandle(self, source, self, &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS))
    return copy;
  // The fallback to the null device is taken only when there is no source handle or it was
  // invalid. Any other DuplicateHandle failure returns null and leaves GetLastError as it was.
  if (source && source != INVALID_HANDLE_VALUE &&
      GetLastError() != ERROR_INVALID_HANDLE)
    return nullptr;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  copy = CreateFileA("NUL", for_input ? GENERIC_READ : GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileA reports failure as INVALID_HANDLE_VALUE. It is turned into null so callers test a
  // single value.
  return copy == INVALID_HANDLE_VALUE ? nullptr : copy;
}

// A negative fd means the program's own standard handle of that kind. Otherwise it is the OS
// handle behind the C runtime descriptor.
HANDLE handle_of(int fd, DWORD standard) {
  if (fd < 0) return GetStdHandle(standard);
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

process *new_record(HANDLE input, HANDLE output, HANDLE error) {
  process *p = new process{};
  p->child_ends[0] = input;
  p->child_ends[1] = output;
  p->child_ends[2] = error;
  return p;
}

// Looks a candidate up on the search path, then in the system's order; it
// counts only when it can be opened for reading.
bool look_up_program(const std::string &candidate, std::string *full_path,
                     void *context) {
  // The context is the search path string handed to find_windows_program. When it is null, only
  // the system's own order is searched.
  const char *search_path = static_cast<const char *>(context);
  char found[MAX_PATH + 1];
  DWORD length = 0;
  if (search_path)
    length = SearchPathA(search_path, candidate.c_str(), nullptr, sizeof found,
                         found, nullptr);
  // A length above MAX_PATH is the buffer size that was needed, so a path that did not fit also
  // falls through to the system-order search.
  if (length == 0 || length > MAX_PATH)
    length = SearchPathA(nullptr, candidate.c_str(), nullptr, sizeof found,
                         found, nullptr);
  if (length == 0 || length > MAX_PATH) return false;
  // The file must open for reading, because read_program_start reads it next.
  HANDLE file =
      CreateFileA(found, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  *full_path = found;
  return true;
}

// The first bytes of the program file; false when they cannot be read.
bool read_program_start(const std::string &path, std::string *bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Only these first bytes are read, and only they reach script_interpreter.
  char buffer[255];
  DWORD got = 0;
  BOOL read = ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  // The error is saved before CloseHandle, which may change it, and restored afterwards so that
  // plan_launch records the ReadFile error.
  DWORD failure = GetLastError();
  CloseHandle(file);
  SetLastError(failure);
  // A file shorter than two bytes is reported as unreadable. plan_launch then fails with
  // process_error_unreadable.
  if (!read || got < 2) return false;
  bytes->assign(buffer, got);
  return true;
}

// What CreateProcess is given for one child.
struct launch_plan {
  std::string full_path;    // the program file found, or empty
  std::string interpreter;  // from a "#!" first line, or empty
  std::string command_line;
  bool name_is_path;  // argv[0] was replaced by the full path
  // Null makes CreateProcessA take the program from the command line's first token. That happens
  // when no file was found, when a script is started through its interpreter, and when argv[0] was
  // replaced.
  const char *application() const {
    if (full_path.empty() || !interpreter.empty() || name_is_path)
      return nullptr;  // the system parses the command line itself
    return full_path.c_str();
  }
};

// Finds the program and builds the command line; false (with last_error
// and error_kind set) when the program file cannot be read.
bool plan_launch(process *p, char **argv, const char *program,
                 const char *search_path, launch_plan *plan) {
  // Copies the argv pointers, with the terminating null, so that argv[0] can be replaced without
  // touching the caller's array.
  std::vector<char *> arguments;
  for (char **a = argv; *a; ++a) arguments.push_back(*a);
  arguments.push_back(nullptr);
  plan->name_is_path = false;
  // The const_cast only fits the void* context; look_up_program reads it back as const char*.
  if (find_windows_program(program, look_up_program,
                           const_cast<char *>(search_path), &plan->full_path)) {
    std::string bytes;
    if (!read_program_start(plan->full_path, &bytes)) {
      p->last_error = static_cast<int>(GetLastError());
      p->error_kind = process_error_unreadable;
      return false;
    }
    plan->interpreter = script_interpreter(bytes.data(), bytes.size());
    // A batch file whose path has blanks is named by its full path, so
    // that cmd.exe finds it again.
    if (plan->interpreter.empty() && is_windows_batch_name(plan->full_path) &&
        plan->full_path.find_first_of(" \t") != std::string::npos &&
        _stricmp(program, argv[0]) == 0) {
      arguments[0] = plan->full_path.data();
      plan->name_is_path = true;
    }
  }
  // full_path may be empty here when no program file was found.
  plan->command_line = windows_command_line(
      arguments.data(),
      plan->interpreter.empty() ? nullptr : plan->interpreter.c_str(),
      plan->full_path.c_str());
  return true;
}

// Starts the record's child: 0, or -1 with last_error and error_kind set.
int process_begin(process *p, char **argv, char **environment,
                  const char *program) {
  launch_plan plan;
  if (!plan_launch(p, argv, program, windows_search_path(environment), &plan))
    return -1;
  std::string block;
  // Without an environment the block stays unbuilt and a null lpEnvironment is passed, so the
  // child inherits this process's environment.
  if (environment) block = windows_environment_block(environment);
  const char *application = plan.application();
  std::string &command_line = plan.command_line;

  STARTUPINFOA startup;
  // The program's own startup information is the base. STARTF_USESTDHANDLES makes the three
  // handles below take effect, and the reserved fields are cleared so nothing describing this
  // process's own start is passed on.
  GetStartupInfoA(&startup);
  startup.dwFlags |= STARTF_USESTDHANDLES;
  startup.lpReserved = nullptr;
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;
  // title must live until CreateProcessA returns, since lpTitle points into it. An empty title
  // leaves the choice to the system.
  std::string title =
      plan.interpreter.empty() ? plan.full_path : plan.interpreter;
  startup.lpTitle = title.empty() ? nullptr : title.data();
  startup.hStdInput = p->child_ends[0];
  startup.hStdOutput = p->child_ends[1];
  startup.hStdError = p->child_ends[2];

  debug_print(debug_jobs, 0, "CreateProcess(%s,%s,...)\n",
              application ? application : "NULL", command_line.c_str());
  PROCESS_INFORMATION started;
  // command_line.data() is mutable because CreateProcessA may write into the command line buffer.
  if (!CreateProcessA(application, command_line.data(), nullptr, nullptr, TRUE,
                      0, environment ? block.data() : nullptr, nullptr,
                      &startup, &started)) {
    p->last_error = static_cast<int>(GetLastError());
    p->error_kind = process_error_create;
    fprintf(stderr, "process_begin: CreateProcess(%s, %s, ...) failed.\n",
            application ? application : "NULL", command_line.c_str());
    fflush(stderr);
    return -1;
  }
  p->handle = started.hProcess;
  CloseHandle(started.hThread);
  // The child now holds its own copies, so the child's ends are closed here and left null.
  for (HANDLE &end : p->child_ends) close_handle(end);
  p->error_kind = process_error_none;
  return 0;
}

// Reads how the child ended (after it has).
void collect_status(process *p) {
  if (p->uses_pipes)
    for (HANDLE &end : p->parent_ends) close_handle(end);
  DWORD code = 0;
  // Blocks until the child ends. A failed wait and an unreadable exit code both record
  // process_error_wait and leave the status untouched.
  if (WaitForSingleObject(p->handle, INFINITE) == WAIT_FAILED ||
      !GetExitCodeProcess(p->handle, &code)) {
    p->last_error = static_cast<int>(GetLastError());
    p->error_kind = process_error_wait;
    return;
  }
  // An exit through console interrupt is reported as signal console_interrupt_signal, not as an
  // exit code.
  if (code == control_c_exit)
    p->status.signal = console_interrupt_signal;
  else
    p->status.exit_code = static_cast<int>(code);
}

// Lets the handles of the registered descriptors be inherited by the next
// child (or not again).
void set_recursive_fds_inherited(bool inherited) {
  // process_easy turns this on just before process_begin and off just after, so only that one
  // child inherits these descriptors.
  for (int fd : recursive_fds()) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE)
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT,
                           inherited ? HANDLE_FLAG_INHERIT : 0);
  }
}

// Takes the first record marked start_failed, clears the mark, lowers failed_starts and removes it
// from the table. Returns null when no slot is marked.
process *take_failed_start() {
  for (unsigned i = 0; i < table.count; ++i) {
    process *p = table.slots[i];
    if (!p->start_failed) continue;
    p->start_failed = false;
    --table.failed_starts;
    table_remove(i);
    return p;
  }
  return nullptr;
}

}  // namespace

const shell_conventions &host_shell_conventions() {
  return windows_shell_conventions();
}

void process_layer_setup() {}

process *process_easy(char **argv, char **environment, int output_fd,
                      int error_fd, bool recursive) {
  // Checked before any handle is duplicated, so a full table leaks nothing.
  if (table.count >= table_limit) {
    debug_print(debug_jobs, 0, "process_easy: All process slots used up\n");
    return nullptr;
  }
  // Each duplicate is tried only if the one before it succeeded. The message at the failure names
  // the first one that failed, and the earlier handles are closed.
  HANDLE input = inheritable_copy(GetStdHandle(STD_INPUT_HANDLE), true);
  HANDLE output =
      input ? inheritable_copy(handle_of(output_fd, STD_OUTPUT_HANDLE), false)
            : nullptr;
  HANDLE error =
      output ? inheritable_copy(handle_of(error_fd, STD_ERROR_HANDLE), false)
             : nullptr;
  if (!error) {
    const char *which = !input ? "In" : (!output ? "Out" : "Err");
    fprintf(stderr, "process_easy: DuplicateHandle(%s) failed (e=%ld)\n", which,
            static_cast<long>(GetLastError()));
    close_handle(input);
    close_handle(output);
    return nullptr;
  }
  process *p = new_record(input, output, error);
  // Registered descriptors are made inheritable only for the duration of this one CreateProcessA
  // call.
  if (recursive) set_recursive_fds_inherited(true);
  int begun = process_begin(p, argv, environment, argv[0]);
  if (recursive) set_recursive_fds_inherited(false);
  // A failed start stays in the table as if it were a child that had ended. last_error 0 becomes
  // -1, so the exit code it reports is never 0.
  if (begun != 0) {
    // Reported when it is collected, like a child that ended.
    ++table.failed_starts;
    p->start_failed = true;
    if (p->last_error == 0) p->last_error = -1;
    p->status.exit_code = p->last_error;
    for (HANDLE &end : p->child_ends) close_handle(end);
  }
  // The record is added even when the start failed; the check at the top guarantees there is room.
  table.slots[table.count++] = p;
  return p;
}

unsigned process_table_count() { return table.count; }

unsigned process_table_limit() { return table_limit; }

// Failed starts are returned first, with no system wait. Otherwise the call waits over every child
// handle, with a zero timeout when not blocking. It returns null with wait_nothing on an empty
// table or a timeout, and null with wait_failed on an error.
process *process_wait_next(bool block, process_wait_outcome *outcome) {
  process_wait_outcome ignored;
  if (!outcome) outcome = &ignored;
  *outcome = wait_nothing;
  if (table.count == 0) return nullptr;
  if (table.failed_starts > 0) {
    *outcome = wait_child_ended;
    process *p = take_failed_start();
    collect_status(p);
    return p;
  }
  HANDLE handles[table_limit];
  for (unsigned i = 0; i < table.count; ++i)
    handles[i] = table.slots[i]->handle;
  DWORD result =
      WaitForMultipleObjects(table.count, handles, FALSE, block ? INFINITE : 0);
  if (result == WAIT_TIMEOUT) return nullptr;
  // With unsigned subtraction, abandoned or other unexpected results give an index of count or
  // more, so they are treated as failures.
  if (result == WAIT_FAILED || result - WAIT_OBJECT_0 >= table.count) {
    *outcome = wait_failed;
    return nullptr;
  }
  unsigned index = result - WAIT_OBJECT_0;
  process *p = table.slots[index];
  table_remove(index);
  collect_status(p);
  *outcome = wait_child_ended;
  return p;
}

const char *process_wait_call_name() { return "WaitForMultipleObjects"; }

// The token's handle sits at index 0, so WAIT_OBJECT_0 means the token (result 1). A child ending,
// or a pending failed start, gives 0, and a failed wait gives -1.
int process_wait_token_or_child(intptr_t token) {
  if (table.failed_starts > 0) return 0;
  HANDLE handles[table_limit + 1];
  handles[0] = reinterpret_cast<HANDLE>(token);
  DWORD count = 1;
  for (unsigned i = 0; i < table.count && count <= table_limit; ++i)
    handles[count++] = table.slots[i]->handle;
  if (count > MAXIMUM_WAIT_OBJECTS) count = MAXIMUM_WAIT_OBJECTS;
  DWORD result = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  if (result == WAIT_OBJECT_0) return 1;
  if (result == WAIT_FAILED || result - WAIT_OBJECT_0 >= count) return -1;
  return 0;
}

// A null record reads as exit code 1.
process_status process_get_status(const process *p) {
  if (!p) {
    process_status invalid;
    invalid.exit_code = 1;
    return invalid;
  }
  return p->status;
}

int process_exit_status(const process *p) {
  return process_get_status(p).exit_code;
}
int process_signal_number(const process *p) {
  return process_get_status(p).signal;
}
bool process_core_dumped(const process *) { return false; }
int process_last_error(const process *p) {
  // A null record reports invalid_handle_error.
  return p ? p->last_error : invalid_handle_error;
}
int process_error_kind(const process *p) { return p ? p->error_kind : 0; }
long process_id(const process *p) {
  // The id is the process handle's value, not the system's process id; -1 for a null record.
  return p ? static_cast<long>(reinterpret_cast<intptr_t>(p->handle)) : -1;
}

// The caller must already have removed the record from the table, as process_wait_next does. Pipe
// ends are closed only when uses_pipes is set.
void process_release(process *p) {
  if (!p) return;
  if (p->uses_pipes) {
    for (HANDLE &end : p->parent_ends) close_handle(end);
    for (HANDLE &end : p->child_ends) close_handle(end);
  }
  close_handle(p->handle);
  delete p;
}

// The signal number is recorded first and then becomes the exit code given to TerminateProcess.
bool process_terminate(process *p, int signal_number) {
  if (!p || !p->handle) return false;
  p->status.signal = signal_number;
  return TerminateProcess(p->handle, static_cast<UINT>(signal_number)) != 0;
}

void process_terminate_all(int signal_number) {
  for (unsigned i = 0; i < table.count; ++i)
    process_terminate(table.slots[i], signal_number);
}

// The console's thread calls this with the main thread suspended.
void process_forward_signal(int signal_number) {
  // Signals are forwarded by terminating every child still in the table.
  process_terminate_all(signal_number);
}

// Clearing the inherit flag keeps this descriptor out of every child started later.
void process_no_inherit(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle != INVALID_HANDLE_VALUE)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
}

const char *process_error_text(int error_number) {
  // The text is a single static buffer: each call overwrites what the previous call returned.
  static char text[128];
  snprintf(text, sizeof text, "Error %ld", static_cast<long>(error_number));
  if (error_number > 10000) fatal(nullptr, "%s", text);
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error_number),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  if (length == 0)
    snprintf(text, sizeof text, "Error %ld", static_cast<long>(error_number));
  // System message text ends with a line break; trailing CR and LF are stripped.
  for (size_t n = strlen(text);
       n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r');)
    text[--n] = '\0';
  return text;
}

// A program that cannot be started fails the capture as a whole, like a
// pipe that cannot be made: nothing ran, so there is no status to report.
bool process_capture(char **argv, std::string *output, process_status *status,
                     std::string *failure) {
  *status = process_status{};
  // The child gets the program's standard input and error, and the pipe's write end as its output.
  HANDLE input = inheritable_copy(GetStdHandle(STD_INPUT_HANDLE), true);
  HANDLE error =
      input ? inheritable_copy(GetStdHandle(STD_ERROR_HANDLE), false) : nullptr;
  if (!error) {
    error_with_errno("", input ? "windows32_openpipe: DuplicateHandle(Err)"
                               : "windows32_openpipe: DuplicateHandle(In)");
    close_handle(input);
    *failure = process_error_text(static_cast<int>(GetLastError()));
    return false;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  // The pipe is created inheritable. Its read end is then made non-inheritable, so only the write
  // end passes to the child.
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    *failure = process_error_text(static_cast<int>(GetLastError()));
    close_handle(input);
    close_handle(error);
    return false;
  }
  // Only the write end belongs to the child.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  process *p = new_record(input, write_end, error);
  // No environment is passed, so the child inherits this process's environment.
  if (process_begin(p, argv, nullptr, argv[0]) != 0) {
    *failure = process_error_text(p->last_error);
    // process_begin closes the child's ends only on success. On failure they are closed here, the
    // pipe's write end included.
    for (HANDLE &end : p->child_ends) close_handle(end);
    process_release(p);
    close_handle(read_end);
    return false;
  }
  char buffer[4096];
  DWORD got = 0;
  // process_begin closed this process's copy of the write end, so ReadFile fails or returns 0 once
  // the child's copy is gone, which ends the loop.
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
    output->append(buffer, got);
  close_handle(read_end);
  // The output has all been read, so this wait returns once the child has fully exited.
  collect_status(p);
  *status = p->status;
  process_release(p);
  return true;
}

// argv[0] was made absolute at start-up when it named a directory, and
// otherwise is found on PATH again, as it was the first time.
void process_remember_own_program(const char *) {}

void process_run_self_and_exit(char **argv, char **environment) {
  process_run_and_exit(argv, environment);
}

void process_run_and_exit(char **argv, char **environment) {
  fflush(stdout);
  fflush(stderr);
  // Descriptors of -1 give the child the program's own standard handles. recursive is true, so
  // registered descriptors are inherited.
  process *started = process_easy(argv, environment, -1, -1, true);
  if (!started) {
    int count = 0;
    fprintf(stderr, "process_easy() failed to launch process (e=%ld)\n",
            static_cast<long>(GetLastError()));
    for (char **a = argv; *a; ++a, ++count) fprintf(stderr, "%s ", *a);
    fprintf(stderr, "\nCounted %d args in failed launch\n", count);
    exit(1);
  }
  // Collects children until the one started here comes back, then exits with its exit code. Other
  // children are reported and released along the way. If the wait returns null first, the program
  // exits with 1.
  while (process *p = process_wait_next(true, nullptr)) {
    if (p->last_error)
      fprintf(stderr, "make (e=%d, rc=%d): %s\n", p->last_error,
              p->status.exit_code, process_error_text(p->last_error));
    if (p == started) {
      int code = p->status.exit_code;
      process_release(p);
      exit(code);
    }
    fprintf(stderr, "make reaped child pid %ld, still waiting for pid %ld\n",
            process_id(p), process_id(started));
    process_release(p);
  }
  exit(1);
}
