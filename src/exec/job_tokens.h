// Job tokens: with -j N the top invocation shares its N job slots with every
// sub-make below it.  It keeps one implicit slot and puts N-1 tokens into a
// pool (token_pool.h); every invocation takes a token before it starts a job
// beyond its own implicit one and gives it back when the job ends.
//
// Calls from the rest of the program:
//   start-up      job_tokens_client_setup (after the switches are decoded),
//                 job_tokens_master_setup (after the makefiles are read)
//   job control   job_tokens_active, job_tokens_take_kept, job_tokens_wait,
//                 job_tokens_release, job_tokens_hand_out (before a
//                 recursive line starts)
//   exit routine  job_tokens_finish; the interrupt path too
//   restart       job_tokens_before_restart, just before the program is
//                 run again
#pragma once

// State of the job-token logic.
struct job_token_state {
  // N for the invocation that created the pool, 0 elsewhere.
  unsigned top_level_job_slots = 0;
  // This invocation is a sub-make using its parent's pool.
  bool client = false;
  // The creator keeps the free tokens in hand, counted here, while no child
  // can reach its pool (on POSIX only children started for recursive lines
  // inherit the pipe): taking and giving back a token then costs no system
  // call.  They go into the pool when the first such child starts.
  bool tokens_kept = false;
  unsigned tokens_in_hand = 0;
  void reset() { *this = job_token_state{}; }
};
extern job_token_state job_tokens;

// A sub-make given the pool's name (--jobserver-auth or --jobserver-fds)
// joins the pool.  Its own -jN disables that (with a warning unless
// `restarted`); so does a pool that cannot be reached (POSIX: a warning
// unless `restarted`, and one job at a time).
void job_tokens_client_setup(bool restarted);
// After the makefiles are read (MAKEFLAGS += -j4 counts): a sub-make whose
// makefiles forced -jN leaves the pool; an invocation with more than one
// slot and no pool creates one and passes its name on.
void job_tokens_master_setup(bool restarted);

// True while jobs take tokens from a pool (the job-slot count is then 0).
bool job_tokens_active();
// True while the tokens are kept in hand (job_tokens_wait is then not
// called): takes one when one is free.
bool job_tokens_kept();
bool job_tokens_take_kept();
// Waits for a token or a finished child: 1 a token was taken, 0 a child
// ended, -1 the wait failed (errno says why).
int job_tokens_wait();
// Gives one token back; false on failure (errno says why).
bool job_tokens_release();
// A child that can reach the pool is about to start: the tokens kept in hand
// go into the pool, where that child and its sub-makes can take them.
void job_tokens_hand_out();

// At every exit (`status` 130 for an interrupt): the tokens this invocation
// still holds go back to the pool, the creator checks that every token
// came home ("INTERNAL: Exiting with %u jobserver tokens available; should
// be %u!"; not on an interrupt), and the pool is closed.
void job_tokens_finish(int status);
// Before the program runs again after remaking makefiles: held tokens go
// back; the creator closes its pool and gets its -j count back (the new
// run creates a pool of its own); a sub-make keeps the descriptors it
// inherited, so that the new run joins the same pool.
void job_tokens_before_restart();
