// The POSIX process layer with real children: how they end, programs that
// cannot be started, the environment and PATH they get, no table limit,
// capturing output, and waiting for a token or a child.
#include "exec/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "exec/job.h"
#include "exec/recursive_fds.h"
#include "exec_fixture.h"
#include "output/messages.h"
#include "support/interrupt.h"

namespace {

// Owns the texts of an argument vector or environment.
struct text_vector {
  std::vector<std::string> texts;
  std::vector<char *> pointers;
  text_vector(std::initializer_list<std::string> list) : texts(list) {
    for (std::string &text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
  }
  char **get() { return pointers.data(); }
};

class process_test : public ::testing::Test {
 protected:
  void SetUp() override { process_layer_setup(); }
  void TearDown() override {
    // No test may leave children behind.
    process_terminate_all(SIGKILL);
    while (process *p = process_wait_next(true, nullptr)) process_release(p);
  }
  // Starts `script` under /bin/sh and waits for it.
  static process_status run_shell(const char *script, int output_fd = -1) {
    text_vector argv{"/bin/sh", "-c", script};
    process *started = process_easy(argv.get(), nullptr, output_fd, -1, false);
    EXPECT_NE(started, nullptr);
    process_wait_outcome outcome;
    process *ended = process_wait_next(true, &outcome);
    EXPECT_EQ(outcome, wait_child_ended);
    EXPECT_EQ(ended, started);
    process_status status = process_get_status(ended);
    process_release(ended);
    return status;
  }
};

TEST_F(process_test,
       exit_status_signal_and_core_flag_come_from_the_wait_status) {
  process_status status = run_shell("exit 3");
  EXPECT_EQ(status.exit_code, 3);
  EXPECT_EQ(status.signal, 0);
  status = run_shell("kill -TERM $$");
  EXPECT_EQ(status.exit_code, 0);
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_FALSE(status.core_dumped);
  status = run_shell("ulimit -c 0; kill -ABRT $$");
  EXPECT_EQ(status.signal, SIGABRT);
  EXPECT_FALSE(status.core_dumped);
  EXPECT_EQ(run_shell("true").exit_code, 0);
}

TEST_F(process_test, a_missing_program_fails_with_127_and_the_system_text) {
  messages.program_name = "zuvmake";
  text_vector argv{"no-such-program-zz", "x"};
  testing::internal::CaptureStderr();
  process *p = process_easy(argv.get(), nullptr, -1, -1, false);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "zuvmake: no-such-program-zz: No such file or directory\n");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(process_table_count(), 1u);
  // Collected at the next wait, without waiting, even when not blocking.
  process_wait_outcome outcome;
  EXPECT_EQ(process_wait_next(false, &outcome), p);
  EXPECT_EQ(outcome, wait_child_ended);
  EXPECT_EQ(process_exit_status(p), process_exit_not_started);
  EXPECT_EQ(process_signal_number(p), 0);
  process_release(p);

  // The message goes where the child's standard error goes; a file that
  // is not executable is refused with its own reason.
  scratch_directory dir;
  std::string plain = dir.write("plain", "echo hi\n");
  FILE *errors = tmpfile();
  text_vector denied{plain};
  messages.make_level = 2;
  p = process_easy(denied.get(), nullptr, -1, fileno(errors), false);
  messages.make_level = 0;
  process_release(process_wait_next(true, nullptr));
  rewind(errors);
  char line[512] = "";
  fgets(line, sizeof line, errors);
  EXPECT_EQ(line, "zuvmake[2]: " + plain + ": Permission denied\n");
  fclose(errors);
  messages.program_name = "make";
}

TEST_F(process_test, children_get_the_environment_and_are_found_on_its_path) {
  scratch_directory dir;
  // A script only on the child's PATH, run by the kernel through "#!".
  dir.write("zuv-tool", "#!/bin/sh\necho \"tool $ZUV_VALUE $1\"\n", true);
  text_vector argv{"zuv-tool", "arg"};
  text_vector environment{"PATH=/nonexistent:" + dir.path, "ZUV_VALUE=42"};
  FILE *out = tmpfile();
  process *p =
      process_easy(argv.get(), environment.get(), fileno(out), -1, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(process_wait_next(true, nullptr), p);
  EXPECT_EQ(process_exit_status(p), 0);
  process_release(p);
  rewind(out);
  char line[128] = "";
  fgets(line, sizeof line, out);
  EXPECT_STREQ(line, "tool 42 arg\n");
  fclose(out);
}

// Where a PATH was found is remembered from start to start; a PATH changed
// in between, in the same array or in this program's own environment, is
// the one searched.
TEST_F(process_test, a_path_changed_between_starts_is_the_one_searched) {
  scratch_directory dir;
  dir.write("zuv-tool", "#!/bin/sh\nexit 0\n", true);
  text_vector argv{"zuv-tool"};
  std::string found = "PATH=" + dir.path, missing = "PATH=/nonexistent";
  char *entries[] = {found.data(), nullptr};
  const std::string saved = getenv("PATH") ? getenv("PATH") : "";
  auto status_of = [&](char **environment) {
    testing::internal::CaptureStderr();
    process *p = process_easy(argv.get(), environment, -1, -1, false);
    EXPECT_EQ(process_wait_next(true, nullptr), p);
    int status = process_exit_status(p);
    process_release(p);
    testing::internal::GetCapturedStderr();
    return status;
  };
  // Only a child whose PATH is this program's is searched for by the
  // system, on this program's PATH; any other, here on the child's.
  setenv("PATH", dir.path.c_str(), 1);
  EXPECT_EQ(status_of(entries), 0);
  entries[0] = missing.data();
  EXPECT_EQ(status_of(entries), process_exit_not_started);
  entries[0] = found.data();
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(status_of(entries), 0);
  EXPECT_EQ(status_of(nullptr), process_exit_not_started);
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(process_test, the_table_has_no_64_child_limit_here) {
  // 64 is the Windows wait's limit; POSIX hosts wait with waitpid.
  EXPECT_GT(process_table_limit(), 1000u);
  const unsigned count = 70;
  text_vector argv{"/bin/sleep", "30"};
  for (unsigned i = 0; i < count; ++i)
    ASSERT_NE(process_easy(argv.get(), nullptr, -1, -1, false), nullptr) << i;
  EXPECT_EQ(process_table_count(), count);
  process_wait_outcome outcome;
  EXPECT_EQ(process_wait_next(false, &outcome), nullptr);
  EXPECT_EQ(outcome, wait_nothing);

  process_terminate_all(SIGTERM);
  unsigned collected = 0;
  while (process *p = process_wait_next(true, &outcome)) {
    EXPECT_EQ(process_signal_number(p), SIGTERM);
    process_release(p);
    ++collected;
  }
  EXPECT_EQ(collected, count);
  EXPECT_EQ(outcome, wait_nothing);
  EXPECT_EQ(process_table_count(), 0u);
}

// Children that end together may raise one SIGCHLD between them; a wait
// that does not sleep must still find every one of them.
TEST_F(process_test, polls_collect_every_child_that_ended) {
  text_vector argv{"/bin/sh", "-c", "exit 0"};
  std::vector<process *> started;
  for (int i = 0; i < 3; ++i)
    started.push_back(process_easy(argv.get(), nullptr, -1, -1, false));
  for (process *p : started) {
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(process_id(p)), &info,
                     WEXITED | WNOWAIT),
              0);
  }
  unsigned collected = 0;
  process_wait_outcome outcome;
  while (process *p = process_wait_next(false, &outcome)) {
    process_release(p);
    ++collected;
  }
  EXPECT_EQ(collected, 3u);
  EXPECT_EQ(outcome, wait_nothing);
}

TEST_F(process_test, capture_reads_the_output_and_leaves_other_children_alone) {
  text_vector quick{"/bin/sh", "-c", "exit 5"};
  process *job = process_easy(quick.get(), nullptr, -1, -1, false);
  ASSERT_NE(job, nullptr);
  usleep(50000);  // the job has ended by now; the capture must not reap it

  text_vector argv{"/bin/sh", "-c", "printf 'a\\nb\\n'; exit 4"};
  std::string output, failure;
  process_status status;
  ASSERT_TRUE(process_capture(argv.get(), &output, &status, &failure));
  EXPECT_EQ(output, "a\nb\n");
  EXPECT_EQ(status.exit_code, 4);

  EXPECT_EQ(process_wait_next(true, nullptr), job);
  EXPECT_EQ(process_exit_status(job), 5);
  process_release(job);

  text_vector missing{"no-such-program-zz"};
  output.clear();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(process_capture(missing.get(), &output, &status, &failure));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "no-such-program-zz: No such file or directory"),
            std::string::npos);
  EXPECT_EQ(status.exit_code, process_exit_not_started);
  EXPECT_EQ(output, "");
}

TEST_F(process_test, waiting_for_a_token_or_a_child) {
  int tokens[2];
  ASSERT_EQ(pipe(tokens), 0);
  ASSERT_EQ(write(tokens[1], "+", 1), 1);
  text_vector argv{"/bin/sleep", "30"};
  process *sleeper = process_easy(argv.get(), nullptr, -1, -1, false);
  EXPECT_EQ(process_wait_token_or_child(tokens[0]), 1);
  // No token left: the wait ends when a child ends.
  text_vector quick{"/bin/sh", "-c", "sleep 0.1"};
  process *quick_child = process_easy(quick.get(), nullptr, -1, -1, false);
  EXPECT_EQ(process_wait_token_or_child(tokens[0]), 0);
  EXPECT_EQ(process_wait_next(false, nullptr), quick_child);
  process_release(quick_child);
  // A child that ended before the wait began is seen at once.
  quick_child = process_easy(quick.get(), nullptr, -1, -1, false);
  usleep(300000);
  EXPECT_EQ(process_wait_token_or_child(tokens[0]), 0);
  EXPECT_EQ(process_wait_next(true, nullptr), quick_child);
  process_release(quick_child);
  EXPECT_TRUE(process_terminate(sleeper, SIGKILL));
  EXPECT_EQ(process_wait_next(true, nullptr), sleeper);
  process_release(sleeper);
  close(tokens[0]);
  close(tokens[1]);
}

// The interrupt handlers restart the calls they interrupt; a wait asleep
// for a child that does not stop (it ignores the signal) must still end,
// with the interrupt signals let through again afterwards, and the child
// still listed for the clean-up to collect.
TEST_F(process_test, an_interrupt_ends_a_blocking_wait_the_child_outlives) {
  install_interrupt_handlers();
  text_vector argv{"/bin/sh", "-c",
                   "trap '' INT; sleep 0.2; kill -INT $PPID; exec sleep 5"};
  process *stubborn = process_easy(argv.get(), nullptr, -1, -1, false);
  ASSERT_NE(stubborn, nullptr);
  process_wait_outcome outcome;
  EXPECT_EQ(process_wait_next(true, &outcome), nullptr);
  EXPECT_EQ(outcome, wait_interrupted);
  EXPECT_EQ(interrupts.pending_signal, SIGINT);
  EXPECT_EQ(process_table_count(), 1u);
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&blocked, SIGINT));
  EXPECT_FALSE(sigismember(&blocked, SIGTERM));
  interrupts.reset();
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

TEST_F(process_test,
       only_recursive_children_and_a_restart_inherit_the_registry) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  add_recursive_fd(ends[1]);
  EXPECT_TRUE(fcntl(ends[1], F_GETFD) & FD_CLOEXEC);
  std::string script = "exec 2>/dev/null; echo x >&" + std::to_string(ends[1]);
  text_vector argv{"/bin/sh", "-c", script};
  for (bool recursive : {false, true}) {
    process *p = process_easy(argv.get(), nullptr, -1, -1, recursive);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(process_wait_next(true, nullptr), p);
    EXPECT_EQ(process_exit_status(p) == 0, recursive) << recursive;
    process_release(p);
  }
  // Still closed on exec for everything else.
  EXPECT_TRUE(fcntl(ends[1], F_GETFD) & FD_CLOEXEC);
  EXPECT_EXIT(process_run_and_exit(argv.get(), nullptr),
              testing::ExitedWithCode(0), "");
  remove_recursive_fd(ends[1]);
  EXPECT_TRUE(recursive_fds().empty());
  close(ends[0]);
  close(ends[1]);
}

TEST(process_restart, run_and_exit_replaces_the_program) {
  text_vector argv{"/bin/sh", "-c", "exit 7"};
  EXPECT_EXIT(process_run_and_exit(argv.get(), nullptr),
              testing::ExitedWithCode(7), "");
  text_vector missing{"no-such-program-zz"};
  EXPECT_EXIT(process_run_and_exit(missing.get(), nullptr),
              testing::ExitedWithCode(127),
              "no-such-program-zz: No such file or directory");
}

}  // namespace
