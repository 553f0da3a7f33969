// The process layer on POSIX hosts: posix_spawn with the argument vector as
// it is, the program looked up on the child's PATH (by the system when it is
// this program's PATH too), waitpid for the status (real signal numbers and
// the core-dump flag).
//
// Every child (jobs and captures alike) leads a process group of its own, so
// that an interrupt passed on to it reaches whatever its shell started.  The
// exception is a program run from a terminal it owns: there the terminal
// sends Ctrl-C to the whole foreground group itself, and a child moved out
// of that group would be stopped as soon as it read the terminal.
//
// A blocking wait sleeps in the system's wait itself, as a plain spawner
// would: SIGCHLD keeps its default action, so an ending child costs no
// signal delivery.  An interrupt still ends such a wait at once: its
// handler jumps out of the wait (see wait_escape).  Only a wait for a job
// token watches SIGCHLD, for as long as it lasts.
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/command_line.h"
#include "exec/process.h"
#include "exec/recursive_fds.h"
#include "output/debug_print.h"
#include "output/messages.h"
#include "support/interrupt.h"
#include "support/settings.h"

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

// What the signal handler may read: for each running child the target of
// kill() (the negated process group, or the pid), 0 for a free slot.  Kept
// apart from the table, whose records come and go, so the handler never
// follows a pointer to a record already freed.
// Grown only with the interrupt signals blocked, so the handler never sees
// it half moved.
struct forward_list {
  std::vector<sig_atomic_t> targets;
};

forward_list forwarding;

// Set once: whether children get process groups of their own, and the
// signal mask they start with (this program's mask at start-up).
struct spawn_settings {
  bool prepared = false;
  bool own_groups = true;
  sigset_t child_mask;
};

spawn_settings spawning;

void prepare_spawning() {
  if (spawning.prepared) return;
  spawning.prepared = true;
  sigprocmask(SIG_SETMASK, nullptr, &spawning.child_mask);
  spawning.own_groups =
      !(isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp());
}

// The interrupt handlers restart the calls they interrupt, the wait for a
// child among them; a blocking wait must still end when an interrupt comes.
// While it sleeps in the system's wait it is armed, and the handler, having
// recorded the interrupt, jumps back here.  Nothing is lost: that wait only
// looks at an ended child and leaves it to be reaped.
struct wait_escape {
  sigjmp_buf point;
  volatile sig_atomic_t armed = 0;
};

wait_escape escape;

sigset_t wake_signals();

void forward_add(pid_t pid) {
  const sig_atomic_t target = spawning.own_groups ? -pid : pid;
  for (auto &slot : forwarding.targets)
    if (slot == 0) {
      slot = target;
      return;
    }
  sigset_t wake = wake_signals(), saved;
  sigprocmask(SIG_BLOCK, &wake, &saved);
  forwarding.targets.push_back(target);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void forward_remove(pid_t pid) {
  for (auto &target : forwarding.targets)
    if (target == pid || target == -pid) target = 0;
}

// SIGCHLD and the interrupt signals, blocked while the list the handler
// walks is moved to a larger place.
sigset_t wake_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// This program's executable as found at start-up (absolute), for the
// restart; empty when it could not be found.
std::string own_program;

void table_remove(unsigned index) {
  table.slots.erase(table.slots.begin() + index);
}

const char *path_of(char **environment) {
  if (!environment) return getenv("PATH");
  for (char **entry = environment; *entry; ++entry)
    if (strncmp(*entry, "PATH=", 5) == 0) return *entry + 5;
  return nullptr;
}

// Where the PATH entry of an environment array was found last.  Every
// start asks for this program's PATH and for its child's, whose array is
// mostly the one shared by every child: the entry is looked at where it
// was before searching the whole array.  An array's entries are replaced,
// never edited in place, so an entry pointer still at its place, and still
// a PATH entry, is the array's PATH (an array has one).
struct path_place {
  char **environment = nullptr;
  size_t index = 0;
  const char *entry = nullptr;
};

path_place own_path, child_path;

// The value of the first PATH entry of `environment`, or null.
const char *remembered_path(path_place *place, char **environment) {
  if (!environment) return nullptr;
  if (place->environment == environment && place->entry) {
    size_t i = 0;
    while (i < place->index && environment[i]) ++i;
    if (i == place->index && environment[i] == place->entry &&
        strncmp(place->entry, "PATH=", 5) == 0)
      return place->entry + 5;
  }
  *place = path_place{environment, 0, nullptr};
  for (char **entry = environment; *entry; ++entry)
    if (strncmp(*entry, "PATH=", 5) == 0) {
      place->index = static_cast<size_t>(entry - environment);
      place->entry = *entry;
      return *entry + 5;
    }
  return nullptr;
}

// Whether `path` names a file that can be run; *exists tells a file that
// is there but cannot be run from one that is not there at all.  One call
// for the names that are not there, which is what most of a PATH holds.
bool is_executable_file(const std::string &path, bool *exists) {
  struct stat info;
  *exists = stat(path.c_str(), &info) == 0;
  return *exists && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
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
  std::string candidate;
  for (const char *element = search;; ++element) {
    const char *end = strchr(element, ':');
    size_t length = end ? size_t(end - element) : strlen(element);
    if (length)
      candidate.assign(element, length);
    else
      candidate.assign(".");
    candidate += '/';
    candidate += name;
    bool exists = false;
    if (is_executable_file(candidate, &exists)) {
      *path = candidate;
      return true;
    }
    if (exists) denied = true;
    if (!end) break;
    element = end;
  }
  errno = denied ? EACCES : ENOENT;
  return false;
}

// Whether the system's own search may find `name`: it searches the PATH
// of this program, which must then be the child's too.  It looks for the
// program in the child, as it executes it, where a search here would look
// for it twice and keep this program from starting the next job meanwhile.
bool searched_by_system(const char *name, char **environment) {
  if (!*name || strchr(name, '/')) return false;
  const char *ours = remembered_path(&own_path, environ);
  const char *theirs =
      environment ? remembered_path(&child_path, environment) : ours;
  return ours && theirs && (ours == theirs || strcmp(ours, theirs) == 0);
}

// "<program>: NAME: <system text>" on `fd`, as a child that could not run
// its program would say it.
void report_start_failure(int fd, const char *name, int error_number) {
  std::string text = messages.program_name;
  if (messages.make_level > 0)
    text += "[" + std::to_string(messages.make_level) + "]";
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
  bool search_in_child = searched_by_system(argv[0], environment);
  if (!search_in_child && !find_program(argv[0], environment, &program))
    return errno;
  prepare_spawning();
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (spawning.own_groups) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  posix_spawnattr_setsigmask(&attributes, &spawning.child_mask);
  int result;
  for (int attempt = 0; attempt < 50; ++attempt) {
    char **child_environment = environment ? environment : environ;
    result = search_in_child
                 ? posix_spawnp(pid, argv[0], actions, &attributes, argv,
                                child_environment)
                 : posix_spawn(pid, program.c_str(), actions, &attributes, argv,
                               child_environment);
    if (result != EAGAIN) break;
    usleep(20000);
  }
  posix_spawnattr_destroy(&attributes);
  if (result == 0) {
    forward_add(*pid);
    // The handler may have passed an interrupt on before the child was
    // listed.
    int pending = interrupts.pending_signal;
    if (pending) kill(spawning.own_groups ? -*pid : *pid, pending);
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

// After a jump out of a blocking wait: the interrupt signals the handler
// blocked while it ran are let through again (those that were blocked at
// start-up stay blocked).
void unblock_after_escape() {
  sigset_t interrupts_set;
  sigemptyset(&interrupts_set);
  for (int signal_number : {SIGINT, SIGTERM})
    if (!sigismember(&spawning.child_mask, signal_number))
      sigaddset(&interrupts_set, signal_number);
  sigprocmask(SIG_UNBLOCK, &interrupts_set, nullptr);
}

// The pid of a child that has ended, left unreaped: 0 when none has (not
// blocking) or when an interrupt ended a blocking wait first
// (*interrupted); -1 when the system's wait failed (errno says why).
pid_t find_ended_child(bool block, bool *interrupted) {
  siginfo_t ended;
  ended.si_pid = 0;
  const int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
  if (block) {
    if (sigsetjmp(escape.point, 0) != 0) {
      unblock_after_escape();
      *interrupted = true;
      return 0;
    }
    // Armed before the check, so an interrupt that comes after it jumps.
    escape.armed = 1;
    if (interrupt_waiting()) {
      escape.armed = 0;
      *interrupted = true;
      return 0;
    }
  }
  int result;
  do {
    result = waitid(P_ALL, 0, &ended, options);
  } while (result != 0 && errno == EINTR);
  escape.armed = 0;
  return result == 0 ? ended.si_pid : -1;
}

// Reaps the ended child `pid`, taken off the interrupt handler's list
// first, so that the handler never signals a pid that could be reused (an
// ended child's pid is not, until it is reaped).  Its record, or null for a
// child this layer did not start.
process *reap(pid_t pid) {
  forward_remove(pid);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, WNOHANG) < 0 && errno == EINTR) {
  }
  process *p = take_by_pid(pid);
  if (p) read_wait_status(p, wait_status);
  return p;
}

}  // namespace

const shell_conventions &host_shell_conventions() {
  return posix_shell_conventions();
}

void process_layer_setup() {
  // An inherited "ignore" for SIGCHLD would make children vanish unwaited.
  signal(SIGCHLD, SIG_DFL);
  spawning = spawn_settings{};
  escape.armed = 0;
  prepare_spawning();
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
  prepare_spawning();
  while (true) {
    bool interrupted = false;
    pid_t pid = find_ended_child(block, &interrupted);
    if (interrupted) {
      *outcome = wait_interrupted;
      return nullptr;
    }
    if (pid < 0) {
      *outcome = wait_failed;
      return nullptr;
    }
    if (pid == 0) return nullptr;
    // Children this layer did not start are reaped and skipped.
    if (process *p = reap(pid)) {
      *outcome = wait_child_ended;
      return p;
    }
  }
}

const char *process_wait_call_name() { return "waitpid"; }

namespace {

// While waiting for a token: a duplicate of the token descriptor that the
// SIGCHLD and interrupt handlers close, so that a read begun after a child
// ended (or an interrupt came) fails at once instead of sleeping until some
// other program gives a token back.  Taken with one exchange, so that a
// handler and the waiter never both close it.
volatile sig_atomic_t token_duplicate = -1;

void wake_token_wait() {
  int fd = __atomic_exchange_n(&token_duplicate, -1, __ATOMIC_SEQ_CST);
  if (fd >= 0) close(fd);
}

void child_signal_seen(int) {
  int saved_errno = errno;
  wake_token_wait();
  errno = saved_errno;
}

// SIGCHLD reaches child_signal_seen only while a token wait lasts; at other
// times its default action discards it as the system raises it.
void watch_child_signal(bool watch) {
  struct sigaction action = {};
  action.sa_handler = watch ? child_signal_seen : SIG_DFL;
  action.sa_flags = watch ? SA_RESTART | SA_NOCLDSTOP : 0;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, nullptr);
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
  prepare_spawning();
  int duplicate = fcntl(static_cast<int>(token), F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return -1;
  token_duplicate = duplicate;
  // From here on a child that ends closes the duplicate; one that ended
  // before is seen by the check below.  An interrupt counts as a child that
  // ended: the caller goes back to collecting children, where the
  // interrupt is acted on.
  watch_child_signal(true);
  int result = -1;
  if (some_child_has_ended() || interrupt_waiting()) {
    result = 0;
  } else {
    char byte;
    ssize_t got = read(duplicate, &byte, 1);
    if (got == 1)
      result = 1;
    else if (got < 0 && (errno == EINTR || errno == EBADF))
      result = 0;
    else if (got == 0)
      errno = EPIPE;
  }
  int saved_errno = errno;
  watch_child_signal(false);
  wake_token_wait();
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
  return kill(spawning.own_groups ? -p->pid : p->pid, signal_number) == 0;
}

void process_terminate_all(int signal_number) {
  for (process *p : table.slots) process_terminate(p, signal_number);
}

void process_forward_signal(int signal_number) {
  int saved_errno = errno;
  for (auto &target : forwarding.targets) {
    pid_t to = target;
    if (to != 0) kill(to, signal_number);
  }
  wake_token_wait();
  errno = saved_errno;
  // A blocking wait asleep in the system's wait ends now (no return).
  if (escape.armed) {
    escape.armed = 0;
    siglongjmp(escape.point, 1);
  }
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
  // The interrupt handler passes a signal on to this child too, so the
  // reading above ends when it stops; its status is then read here.
  // It is waited for without being reaped, and taken off the handler's list
  // before it is reaped, so the handler never signals a pid already reaped.
  siginfo_t ended;
  while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  forward_remove(pid);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  process record{};
  read_wait_status(&record, wait_status);
  *status = record.status;
  return true;
}

void process_remember_own_program(const char *first_argument) {
  std::string found;
  if (!first_argument || !find_program(first_argument, nullptr, &found)) return;
  if (found[0] != '/') {
    char *absolute = realpath(found.c_str(), nullptr);
    if (!absolute) return;
    found = absolute;
    free(absolute);
  }
  own_program = found;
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

void process_run_self_and_exit(char **argv, char **environment) {
  fflush(stdout);
  fflush(stderr);
  char **env = environment ? environment : environ;
  set_recursive_fds_inherited(true);
  // The kernel's link reaches this very executable even when its file was
  // replaced or the PATH now finds another program of the same name.
  execve("/proc/self/exe", argv, env);
  if (!own_program.empty()) execve(own_program.c_str(), argv, env);
  process_run_and_exit(argv, environment);
}
