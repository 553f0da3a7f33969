// Job tokens shared with sub-makes: joining a parent's pool, creating one at
// the top, and giving every held token back on the way out.
#include "exec/job_tokens.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exec/job.h"
#include "exec/process.h"
#include "exec/token_pool.h"
#include "output/debug_print.h"
#include "output/messages.h"
#include "support/memory.h"
#include "support/settings.h"

job_token_state job_tokens;

namespace {

// The values are the program's own copies (the switch decoder's, or
// pass_pool_on's): dropping one without freeing it would lose it.
void clear_option(string_list *option) {
  for (unsigned i = 0; i < option->count; ++i)
    free(const_cast<char *>(option->list[i]));
  option->count = 0;
  if (option->list) option->list[0] = nullptr;
}

// Every value of one option must name the same pool.
const char *single_value(const string_list &option, const char *name) {
  if (option.count == 0) return nullptr;
  for (unsigned i = 1; i < option.count; ++i)
    if (strcmp(option.list[i], option.list[0]) != 0)
      fatal(nullptr, "internal error: multiple --%s options", name);
  return option.list[0];
}

// The pool's name as the parent gave it; the newer option wins.
const char *pool_value_received() {
  const char *auth = single_value(settings.jobserver_auth, "jobserver-auth");
  const char *fds = single_value(settings.jobserver_fds, "jobserver-fds");
  return auth ? auth : fds;
}

// Sub-makes are told of the pool through exactly one option value.
void pass_pool_on() {
  clear_option(&settings.jobserver_auth);
  clear_option(&settings.jobserver_fds);
  if (!token_pool_in_use()) return;
  string_list_append(token_pool_option(), xstrdup(token_pool_value().c_str()));
}

void leave_pool() {
  token_pool_close();
  job_tokens.client = false;
  pass_pool_on();
}

void warn_forced(bool restarted) {
  if (!restarted)
    error(nullptr, "warning: -jN forced in submake: disabling jobserver mode.");
}

}  // namespace

void job_tokens_client_setup(bool restarted) {
  const char *value = pool_value_received();
  if (!value) return;
  bool joined = token_pool_join(value);
  if (joined)
    debug_print(debug_jobs, 0, "Jobserver client (%s)\n",
                token_pool_description().c_str());
  if (settings.job_slots != 0) {
    warn_forced(restarted);
    leave_pool();
    return;
  }
  if (!joined) {
    if (!restarted)
      error(nullptr,
            "warning: job server unavailable: running one job at a time; "
            "mark the parent's recipe line with '+' or $(MAKE)");
    settings.job_slots = 1;
    leave_pool();
    return;
  }
  job_tokens.client = true;
  pass_pool_on();
}

void job_tokens_master_setup(bool restarted) {
  if (job_tokens.client) {
    if (settings.job_slots == 0) {
      pass_pool_on();  // MAKEFLAGS read again may have repeated the value
      return;
    }
    warn_forced(restarted);
    leave_pool();
  } else if (!token_pool_in_use()) {
    pass_pool_on();  // never pass on a value this run did not act on
  }
  if (settings.job_slots <= 1 || token_pool_in_use()) return;
  unsigned slots = settings.job_slots;
  unsigned limit = token_pool_slot_limit();
  if (limit && slots > limit) {
    slots = limit;
    debug_print(debug_jobs, 0, "Jobserver slots limited to %d\n", slots);
  }
  unsigned placed = token_pool_create(slots - 1);
  if (placed < slots - 1) {
    slots = placed + 1;
    debug_print(debug_jobs, 0, "Jobserver slots limited to %d\n", slots);
  }
  job_tokens.top_level_job_slots = slots;
  settings.job_slots = 0;
  pass_pool_on();
  if (token_pool_private()) {
    job_tokens.tokens_in_hand = token_pool_drain();
    job_tokens.tokens_kept = true;
  }
}

bool job_tokens_active() {
  return settings.job_slots == 0 && token_pool_in_use();
}

bool job_tokens_kept() { return job_tokens.tokens_kept; }

bool job_tokens_take_kept() {
  if (job_tokens.tokens_in_hand == 0) return false;
  --job_tokens.tokens_in_hand;
  return true;
}

int job_tokens_wait() { return token_pool_wait(); }

bool job_tokens_release() {
  if (!job_tokens.tokens_kept) return token_pool_release();
  ++job_tokens.tokens_in_hand;
  return true;
}

void job_tokens_hand_out() {
  if (!job_tokens.tokens_kept) return;
  job_tokens.tokens_kept = false;
  for (; job_tokens.tokens_in_hand > 0; --job_tokens.tokens_in_hand)
    if (!token_pool_release()) {
      int reason = errno;
      fatal(nullptr, "release jobserver semaphore: (Error %ld: %s)",
            static_cast<long>(reason), process_error_text(reason));
    }
}

namespace {

// Every token held beyond the implicit slot goes back.
void give_back_held_tokens() {
  while (jobs.tokens_held > 1) {
    if (!job_tokens_release()) {
      error_with_errno("release_jobserver_semaphore", "");
      break;
    }
    --jobs.tokens_held;
  }
}

// The creator, once everything below it has ended: every token is home.
void check_token_count() {
  unsigned available = 1 + job_tokens.tokens_in_hand + token_pool_drain();
  if (available != job_tokens.top_level_job_slots)
    error(nullptr,
          "INTERNAL: Exiting with %u jobserver tokens available; should be %u!",
          available, job_tokens.top_level_job_slots);
}

}  // namespace

void job_tokens_finish(int status) {
  if (!token_pool_in_use()) return;
  // With nothing failing, a token still held is a bookkeeping fault.
  if (status == 0 && jobs.tokens_held != 0)
    error(nullptr, "INTERNAL: Exiting with %u jobserver tokens (should be 0)!",
          jobs.tokens_held);
  give_back_held_tokens();
  if (token_pool_created() && status != 130) check_token_count();
  token_pool_close();
  if (job_tokens.top_level_job_slots) settings.job_slots = 1;
  job_tokens.reset();
  pass_pool_on();
}

void job_tokens_before_restart() {
  if (!token_pool_in_use()) return;
  give_back_held_tokens();
  if (!token_pool_created()) return;
  token_pool_close();
  settings.job_slots = job_tokens.top_level_job_slots;
  job_tokens.reset();
  pass_pool_on();
}
