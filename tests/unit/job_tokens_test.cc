// The POSIX token pool: which descriptors a sub-make accepts as the pool,
// tokens put in, taken and given back, and the option value passed on.
#include "exec/job_tokens.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/switches.h"
#include "exec/job.h"
#include "exec/recursive_fds.h"
#include "exec/token_pool.h"
#include "exec_fixture.h"
#include "support/memory.h"
#include "support/settings.h"

namespace {

class token_pool_test : public ::testing::Test {
 protected:
  void TearDown() override {
    token_pool_close();
    for (int fd : opened) close(fd);
    settings = initial_switch_settings();
    job_tokens.reset();
    jobs = job_control_state{};
  }
  // A new pipe; both ends are closed after the test.
  std::vector<int> new_pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    opened.push_back(ends[0]);
    opened.push_back(ends[1]);
    return {ends[0], ends[1]};
  }
  std::vector<int> opened;
};

std::string pair(int read_fd, int write_fd) {
  return std::to_string(read_fd) + "," + std::to_string(write_fd);
}

TEST_F(token_pool_test, a_sub_make_joins_only_the_two_ends_of_one_pipe) {
  std::vector<int> one = new_pipe(), other = new_pipe();
  scratch_directory dir;
  std::string file = dir.write("plain", "x");
  int plain = open(file.c_str(), O_RDWR);
  opened.push_back(plain);
  const std::string refused[] = {
      "",
      "3",
      "a,b",
      "-1,4",
      "3,4x",
      "900,901",               // not open at all
      pair(plain, plain),      // open, but no pipe
      pair(one[0], other[1]),  // ends of two different pipes
      pair(one[1], one[0]),    // the ends swapped
      "fifo:" + dir.path + "/missing",
      "fifo:" + file,  // not a named pipe
  };
  for (const std::string &value : refused) {
    EXPECT_FALSE(token_pool_join(value.c_str())) << value;
    EXPECT_FALSE(token_pool_in_use()) << value;
  }
  ASSERT_TRUE(token_pool_join(pair(one[0], one[1]).c_str()));
  EXPECT_EQ(token_pool_value(), pair(one[0], one[1]));
  EXPECT_EQ(recursive_fds(), (std::vector<int>{one[0], one[1]}));
  EXPECT_TRUE(fcntl(one[0], F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(token_pool_created());
  // Closing forgets them (the pool's own descriptors are closed too).
  token_pool_close();
  EXPECT_TRUE(recursive_fds().empty());
  opened.erase(opened.begin(), opened.begin() + 2);

  std::string fifo = dir.path + "/pool";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(token_pool_join(("fifo:" + fifo).c_str()));
  EXPECT_EQ(token_pool_value(), "fifo:" + fifo);
  EXPECT_TRUE(recursive_fds().empty());  // sub-makes open it by name
  ASSERT_TRUE(token_pool_release());
  EXPECT_EQ(token_pool_drain(), 1u);
}

TEST_F(token_pool_test, the_creator_fills_the_pipe_and_counts_tokens_home) {
  EXPECT_EQ(token_pool_slot_limit(), 0u);  // no 63-slot limit here
  EXPECT_EQ(token_pool_create(99), 99u);
  EXPECT_TRUE(token_pool_created());
  EXPECT_EQ(recursive_fds().size(), 2u);
  EXPECT_EQ(token_pool_wait(), 1);  // a token is there: no child needed
  EXPECT_EQ(token_pool_drain(), 98u);
  EXPECT_EQ(token_pool_drain(), 0u);
  EXPECT_TRUE(token_pool_release());
  EXPECT_TRUE(token_pool_release());
  EXPECT_EQ(token_pool_drain(), 2u);
}

// Until a child that inherits the pipe starts, the creator counts its tokens
// itself; the free ones then go into the pipe, and every token still comes
// home at the end.
TEST_F(token_pool_test, the_creator_keeps_its_tokens_until_a_sub_make_starts) {
  settings.job_slots = 4;
  job_tokens_master_setup(false);
  ASSERT_TRUE(job_tokens_kept());
  EXPECT_EQ(token_pool_drain(), 0u);  // nothing in the pipe
  jobs.tokens_held = 1;               // the implicit slot
  for (int taken = 0; taken < 3; ++taken, ++jobs.tokens_held)
    EXPECT_TRUE(job_tokens_take_kept()) << taken;
  EXPECT_FALSE(job_tokens_take_kept());
  EXPECT_TRUE(job_tokens_release());
  --jobs.tokens_held;
  job_tokens_hand_out();  // one job ended, three run: one token is free
  EXPECT_FALSE(job_tokens_kept());
  EXPECT_EQ(token_pool_wait(), 1);
  EXPECT_EQ(token_pool_drain(), 0u);
  EXPECT_TRUE(token_pool_release());
  // A failed run gives back the two tokens its jobs still hold; with the
  // implicit slot all four are home, so nothing is reported.
  testing::internal::CaptureStderr();
  job_tokens_finish(2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(token_pool_in_use());
  EXPECT_EQ(settings.job_slots, 1u);
}

TEST_F(token_pool_test, one_value_is_passed_on_whatever_form_came_in) {
  std::vector<int> ends = new_pipe();
  std::string value = pair(ends[0], ends[1]);
  // MAKEFLAGS is read twice, so the same value may come twice; each is a
  // copy of the decoder's, which the pool logic frees when it drops it.
  string_list_append(&settings.jobserver_fds, xstrdup(value.c_str()));
  string_list_append(&settings.jobserver_fds, xstrdup(value.c_str()));
  settings.job_slots = 0;
  job_tokens_client_setup(false);
  EXPECT_TRUE(job_tokens.client);
  EXPECT_TRUE(job_tokens_active());
  ASSERT_EQ(settings.jobserver_auth.count, 1u);
  EXPECT_EQ(settings.jobserver_auth.list[0], value);
  EXPECT_EQ(settings.jobserver_fds.count, 0u);

  // Tokens held at exit go back; the sub-make keeps its implicit slot.
  int reader = dup(ends[0]);
  opened.erase(opened.begin(), opened.begin() + 2);  // the pool closes them
  opened.push_back(reader);
  jobs.tokens_held = 3;
  job_tokens_finish(2);
  EXPECT_FALSE(token_pool_in_use());
  char buffer[8];
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 2);
}

TEST_F(token_pool_test, the_creator_gets_its_slots_back_before_a_restart) {
  settings.job_slots = 5;
  job_tokens_master_setup(false);
  EXPECT_EQ(settings.job_slots, 0u);
  EXPECT_EQ(job_tokens.top_level_job_slots, 5u);
  ASSERT_EQ(settings.jobserver_auth.count, 1u);
  job_tokens_before_restart();
  EXPECT_FALSE(token_pool_in_use());
  EXPECT_EQ(settings.job_slots, 5u);
  EXPECT_EQ(settings.jobserver_auth.count, 0u);
  EXPECT_TRUE(recursive_fds().empty());
}

// The restarted sub-make joins the same pool through the same descriptors,
// so they must stay open and registered (the restart lets the registered
// ones through the exec).
TEST_F(token_pool_test, a_sub_make_keeps_its_pool_across_a_restart) {
  std::vector<int> ends = new_pipe();
  string_list_append(&settings.jobserver_auth,
                     xstrdup(pair(ends[0], ends[1]).c_str()));
  settings.job_slots = 0;
  job_tokens_client_setup(false);
  ASSERT_TRUE(job_tokens.client);
  opened.erase(opened.begin(), opened.begin() + 2);  // the pool closes them
  jobs.tokens_held = 2;
  job_tokens_before_restart();
  EXPECT_TRUE(token_pool_in_use());
  EXPECT_EQ(recursive_fds(), (std::vector<int>{ends[0], ends[1]}));
  EXPECT_EQ(token_pool_drain(), 1u);  // the token held beyond the implicit
  ASSERT_EQ(settings.jobserver_auth.count, 1u);
  EXPECT_EQ(settings.jobserver_auth.list[0], pair(ends[0], ends[1]));
}

}  // namespace
