// The process layer on POSIX hosts: posix_spawn with the argument vector as
// it is, the program looked up on the child's PATH, waitpid for the status
// (real signal numbers and the core-dump flag).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "driver/settings.h"
#include "exec/command_line.h"
#include "exec/debug_print.h"
#include "exec/process.h"
#include "exec/recursive_fds.h"

extern char **environ;

struct process {
  pid_t pid;  // 0 for a start that failed
  process_status status;
  int last_error;
  int error_kind;
  bool start_failed;  // ended before it began; not yet collected
};

namespace {

// The running children, in start order, and how many of them are starts
// that failed and wait to be collected.
struct process_table {
  std::vector<process *> slots;
  unsigned failed_starts = 0;
};

process_table table;

// The interrupt handler walks the table to pass the signal on: it must
// never see the list half moved to a larger place.
void make_room_for_one_more() {
  if (table.slots.size() < table.slots.capacity()) return;
  sigset_t interrupts, saved;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  sigprocmask(SIG_BLOCK, &interrupts, &saved);
  table.slots.reserve(table.slots.empty() ? 64 : 2 * table.slots.size());
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void table_remove(unsigned index) {
  table.slots.erase(table.slots.begin() + index);
}

const char *path_of(char **environment) {
  if (!environment) return getenv("PATH");
  for (char **entry = environment; *entry; ++entry)
    if (strncmp(*entry, "PATH=", 5) == 0) return *entry + 5;
  return nullptr;
}

bool is_executable_file(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The file to execute for `name`: itself when it holds a '/', else the
// first executable on the PATH of `environment`.  False with errno set.
bool find_program(const char *name, char **environment, std::string *path) {
  if (strchr(name, '/')) {
    *path = name;
    return true;
  }
  if (!*name) {
    errno = ENOENT;
    return false;
  }
  const char *search = path_of(environment);
  std::string fallback;
  if (!search) {
    size_t size = confstr(_CS_PATH, nullptr, 0);
    fallback.resize(size);
    if (size) confstr(_CS_PATH, fallback.data(), size);
    fallback.resize(strlen(fallback.c_str()));
    search = fallback.c_str();
  }
  bool denied = false;
  for (const char *element = search;; ++element) {
    const char *end = strchr(element, ':');
    std::string directory(element,
                          end ? size_t(end - element) : strlen(element));
    std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (is_executable_file(candidate)) {
      *path = candidate;
      return true;
    }
    if (access(candidate.c_str(), F_OK) == 0) denied = true;
    if (!end) break;
    element = end;
  }
  errno = denied ? EACCES : ENOENT;
  return false;
}

// "<program>: NAME: <system text>" on `fd`, as a child that could not run
// its program would say it.
void report_start_failure(int fd, const char *name, int error_number) {
  std::string text = driver.program_name;
  if (driver.make_level > 0)
    text += "[" + std::to_string(driver.make_level) + "]";
  text += std::string(": ") + name + ": " + strerror(error_number) + "\n";
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;
}

// Starts the program; 0 or the error number.  A system short of processes
// is given a few chances.
int spawn(char **argv, char **environment,
          const posix_spawn_file_actions_t *actions, pid_t *pid) {
  std::string program;
  if (!argv || !argv[0]) return ENOENT;
  if (!find_program(argv[0], environment, &program)) return errno;
  int result;
  for (int attempt = 0; attempt < 50; ++attempt) {
    result = posix_spawn(pid, program.c_str(), actions, nullptr, argv,
                         environment ? environment : environ);
    if (result != EAGAIN) break;
    usleep(20000);
  }
  return result;
}

// Lets the registered descriptors through the next exec (or closes them
// on exec again).  The program has one thread, so nothing else starts a
// child between the two calls.
void set_recursive_fds_inherited(bool inherited) {
  for (int fd : recursive_fds()) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) continue;
    fcntl(fd, F_SETFD, inherited ? flags & ~FD_CLOEXEC : flags | FD_CLOEXEC);
  }
}

void read_wait_status(process *p, int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    p->status.signal = WTERMSIG(wait_status);
#ifdef WCOREDUMP
    p->status.core_dumped = WCOREDUMP(wait_status) != 0;
#endif
  } else if (WIFEXITED(wait_status)) {
    p->status.exit_code = WEXITSTATUS(wait_status);
  }
}

process *take_failed_start() {
  for (unsigned i = 0; i < table.slots.size(); ++i) {
    process *p = table.slots[i];
    if (!p->start_failed) continue;
    p->start_failed = false;
    --table.failed_starts;
    table_remove(i);
    return p;
  }
  return nullptr;
}

// The table's record of `pid`, removed from the table; null for a child
// this layer did not start.
process *take_by_pid(pid_t pid) {
  for (unsigned i = 0; i < table.slots.size(); ++i) {
    if (table.slots[i]->pid != pid) continue;
    process *p = table.slots[i];
    table_remove(i);
    return p;
  }
  return nullptr;
}

}  // namespace

const shell_conventions &host_shell_conventions() {
  return posix_shell_conventions();
}

void process_layer_setup() {
  // An inherited "ignore" for SIGCHLD would make children vanish unwaited.
  signal(SIGCHLD, SIG_DFL);
}

process *process_easy(char **argv, char **environment, int output_fd,
                      int error_fd, bool recursive) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output_fd >= 0 && output_fd != STDOUT_FILENO)
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
  if (error_fd >= 0 && error_fd != STDERR_FILENO)
    posix_spawn_file_actions_adddup2(&actions, error_fd, STDERR_FILENO);
  process *p = new process{};
  if (recursive) set_recursive_fds_inherited(true);
  int failure = spawn(argv, environment, &actions, &p->pid);
  if (recursive) set_recursive_fds_inherited(false);
  posix_spawn_file_actions_destroy(&actions);
  if (failure) {
    report_start_failure(error_fd >= 0 ? error_fd : STDERR_FILENO,
                         argv && argv[0] ? argv[0] : "", failure);
    p->pid = 0;
    p->start_failed = true;
    p->status.exit_code = process_exit_not_started;
    ++table.failed_starts;
  }
  make_room_for_one_more();
  table.slots.push_back(p);
  return p;
}

unsigned process_table_count() {
  return static_cast<unsigned>(table.slots.size());
}

unsigned process_table_limit() { return UINT_MAX; }

process *process_wait_next(bool block, process_wait_outcome *outcome) {
  process_wait_outcome ignored;
  if (!outcome) outcome = &ignored;
  *outcome = wait_nothing;
  if (table.slots.empty()) return nullptr;
  if (table.failed_starts > 0) {
    *outcome = wait_child_ended;
    return take_failed_start();
  }
  while (true) {
    int wait_status = 0;
    pid_t pid = waitpid(-1, &wait_status, block ? 0 : WNOHANG);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) {
      *outcome = wait_failed;
      return nullptr;
    }
    if (pid == 0) return nullptr;
    if (!WIFEXITED(wait_status) && !WIFSIGNALED(wait_status)) continue;
    process *p = take_by_pid(pid);
    if (!p) continue;
    read_wait_status(p, wait_status);
    *outcome = wait_child_ended;
    return p;
  }
}

const char *process_wait_call_name() { return "waitpid"; }

namespace {

// While waiting for a token: a duplicate of the token descriptor that the
// SIGCHLD handler closes, so that a read begun after a child ended fails at
// once instead of sleeping until some other program gives a token back.
volatile sig_atomic_t token_duplicate = -1;

void child_ended(int) {
  int fd = token_duplicate;
  if (fd >= 0) {
    token_duplicate = -1;
    close(fd);
  }
}

bool some_child_has_ended() {
  siginfo_t info;
  info.si_pid = 0;
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}

}  // namespace

int process_wait_token_or_child(intptr_t token) {
  if (table.failed_starts > 0) return 0;
  sigset_t child_signal, saved_mask;
  sigemptyset(&child_signal);
  sigaddset(&child_signal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_signal, &saved_mask);
  // No SA_RESTART: the read must stop when a child ends.
  struct sigaction action = {}, saved_action;
  action.sa_handler = child_ended;
  action.sa_flags = SA_NOCLDSTOP;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, &saved_action);
  int result = -1;
  int duplicate = fcntl(static_cast<int>(token), F_DUPFD_CLOEXEC, 0);
  if (duplicate >= 0) {
    token_duplicate = duplicate;
    if (some_child_has_ended()) {
      result = 0;
    } else {
      sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
      char byte;
      ssize_t got = read(duplicate, &byte, 1);
      if (got == 1)
        result = 1;
      else if (got < 0 && (errno == EINTR || errno == EBADF))
        result = 0;
      else if (got == 0)
        errno = EPIPE;
      sigprocmask(SIG_BLOCK, &child_signal, nullptr);
    }
    if (token_duplicate >= 0) close(token_duplicate);
    token_duplicate = -1;
  }
  int saved_errno = errno;
  sigaction(SIGCHLD, &saved_action, nullptr);
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  errno = saved_errno;
  return result;
}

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
bool process_core_dumped(const process *p) {
  return process_get_status(p).core_dumped;
}
int process_last_error(const process *p) { return p ? p->last_error : 6; }
int process_error_kind(const process *p) { return p ? p->error_kind : 0; }
long process_id(const process *p) { return p ? static_cast<long>(p->pid) : -1; }

void process_release(process *p) { delete p; }

bool process_terminate(process *p, int signal_number) {
  if (!p || p->pid <= 0) return false;
  return kill(p->pid, signal_number) == 0;
}

void process_terminate_all(int signal_number) {
  for (process *p : table.slots) process_terminate(p, signal_number);
}

void process_no_inherit(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

const char *process_error_text(int error_number) {
  return strerror(error_number);
}

bool process_capture(char **argv, std::string *output, process_status *status,
                     std::string *failure) {
  *status = process_status{};
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *failure = strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  pid_t pid = 0;
  int start_error = spawn(argv, nullptr, &actions, &pid);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (start_error) {
    close(ends[0]);
    report_start_failure(STDERR_FILENO, argv && argv[0] ? argv[0] : "",
                         start_error);
    status->exit_code = process_exit_not_started;
    return true;
  }
  char buffer[4096];
  while (true) {
    ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output->append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  process record{};
  read_wait_status(&record, wait_status);
  *status = record.status;
  return true;
}

void process_run_and_exit(char **argv, char **environment) {
  fflush(stdout);
  fflush(stderr);
  std::string program;
  // The restarted run is the same make: it keeps what a sub-make inherits.
  set_recursive_fds_inherited(true);
  if (argv && argv[0] && find_program(argv[0], environment, &program))
    execve(program.c_str(), argv, environment ? environment : environ);
  int failure = errno;
  report_start_failure(STDERR_FILENO, argv && argv[0] ? argv[0] : "", failure);
  exit(process_exit_not_started);
}
