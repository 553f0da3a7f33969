// The token pool on Windows: a named counting semaphore
// "zuvmake_semaphore_<pid>" whose name travels to sub-makes as
// "--jobserver-fds=NAME"; each sub-make opens it by that name.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "exec/process.h"
#include "exec/token_pool.h"
#include "output/messages.h"
#include "support/settings.h"

namespace {

// The semaphore and every child must fit one WaitForMultipleObjects call.
constexpr unsigned semaphore_slot_limit = MAXIMUM_WAIT_OBJECTS - 1;

struct semaphore_pool {
  HANDLE handle = nullptr;
  bool created = false;
  std::string name;
};

semaphore_pool pool;

// errno for the callers that report a failure through it.
void set_errno_from_system() { errno = static_cast<int>(GetLastError()); }

}  // namespace

unsigned token_pool_slot_limit() { return semaphore_slot_limit; }

unsigned token_pool_create(unsigned tokens) {
  char name[64];
  snprintf(name, sizeof name, "zuvmake_semaphore_%ld",
           static_cast<long>(GetCurrentProcessId()));
  LONG count = static_cast<LONG>(tokens);
  SetLastError(0);
  HANDLE handle = CreateSemaphoreA(nullptr, count, count, name);
  // A semaphore left by an earlier process of the same id would share its
  // count with strangers: never join one while claiming to create it.
  DWORD failure = GetLastError();
  if (handle && failure == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    handle = nullptr;
  }
  if (!handle)
    fatal(nullptr, "creating jobserver semaphore: (Error %ld: %s)",
          static_cast<long>(failure), process_error_text(failure));
  pool.handle = handle;
  pool.created = true;
  pool.name = name;
  return tokens;
}

bool token_pool_join(const char *value) {
  HANDLE handle = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, value);
  if (!handle) {
    DWORD failure = GetLastError();
    fatal(nullptr,
          "internal error: unable to open jobserver semaphore '%s': (Error "
          "%ld: %s)",
          value, static_cast<long>(failure), process_error_text(failure));
  }
  pool.handle = handle;
  pool.name = value;
  return true;
}

bool token_pool_in_use() { return pool.handle != nullptr; }
bool token_pool_created() { return pool.created; }
bool token_pool_private() { return false; }
std::string token_pool_value() { return pool.name; }
string_list *token_pool_option() { return &settings.jobserver_fds; }
std::string token_pool_description() { return "semaphore " + pool.name; }

int token_pool_wait() {
  int got =
      process_wait_token_or_child(reinterpret_cast<intptr_t>(pool.handle));
  if (got < 0) set_errno_from_system();
  return got;
}

bool token_pool_release() {
  if (ReleaseSemaphore(pool.handle, 1, nullptr)) return true;
  set_errno_from_system();
  return false;
}

unsigned token_pool_drain() {
  unsigned taken = 0;
  while (WaitForSingleObject(pool.handle, 0) == WAIT_OBJECT_0) ++taken;
  return taken;
}

void token_pool_close() {
  if (pool.handle) CloseHandle(pool.handle);
  pool = semaphore_pool{};
}
