// The job-token pool shared by a tree of invocations, as each host keeps
// it: on POSIX a pipe holding one byte per token (or a named pipe that
// another tool made), on Windows a named counting semaphore.  Only the
// job-token logic (job_tokens.cc) calls these; job control reaches the
// pool through job_tokens.h.
#pragma once
#include <cstdint>
#include <string>

struct string_list;

// The most job slots the pool can share, or 0 for no limit.  Windows: 63,
// so that the semaphore and every child fit one wait for many handles.
unsigned token_pool_slot_limit();
// As the top of a tree: creates the pool holding up to `tokens` tokens and
// returns how many it holds (fewer only when the host cannot store more).
// Failure is fatal.
unsigned token_pool_create(unsigned tokens);
// As a sub-make: joins the pool that `value` names (the option value the
// parent passed).  False when it cannot be used: on POSIX the descriptors
// are not an open pipe (the parent's line was not marked recursive) or the
// named pipe cannot be opened.  Windows: a semaphore that cannot be opened
// is fatal.
bool token_pool_join(const char *value);
// Whether a pool is open (created or joined).
bool token_pool_in_use();
// Whether this invocation created the pool.
bool token_pool_created();
// Whether only children this invocation starts for recursive lines can reach
// the pool it created (POSIX: they alone inherit the pipe; a Windows
// semaphore is open to every process that reads its name in MAKEFLAGS).
bool token_pool_private();
// The option value naming the pool to sub-makes, and the setting that
// carries it: POSIX --jobserver-auth ("R,W" or "fifo:PATH"), Windows
// --jobserver-fds (the semaphore's name).
std::string token_pool_value();
string_list *token_pool_option();
// What the "Jobserver client (%s)" debug line names.
std::string token_pool_description();
// Waits for a token or a finished child: 1 a token was taken, 0 a child
// ended, -1 the wait failed (errno says why).
int token_pool_wait();
// Gives one token back; false on failure (errno says why).
bool token_pool_release();
// Takes every token that is there now, without waiting; how many.
unsigned token_pool_drain();
// Closes the pool and forgets it (descriptors leave the registry of
// recursive_fds.h).
void token_pool_close();
