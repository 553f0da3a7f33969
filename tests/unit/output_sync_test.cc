#include <gtest/gtest.h>

#include <string>

#include "output/messages.h"
#include "output/output.h"
#include "support/settings.h"

namespace {

TEST(SyncLockName, ReadsOneHexadecimalNumberAndNothingElse) {
  const struct {
    const char *text;
    intptr_t lock;
  } cases[] = {
      {"0x1c", 0x1c}, {"1c", 0x1c}, {"0X3", 3}, {"0", 0},
      {"0x4 ", -1},   {"0x4z", -1}, {"", -1},   {"zz", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parse_sync_lock_name(c.text), c.lock) << c.text;
}

class HeldOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.program_name = "zuvmake";
    settings.output_sync_mode = output_sync_target;
    output_init(&record);
  }
  void TearDown() override {
    output_sync_reset();
    settings.output_sync_mode = output_sync_none;
  }
  output record;
};

// What a record holds appears only when it is written out, as one piece,
// after what went straight to the terminal meanwhile.
TEST_F(HeldOutput, IsWrittenOutAsOneBlockAfterDirectText) {
  testing::internal::CaptureStdout();
  current_output = &record;
  message(false, "held one");
  message(false, "held two");
  current_output = nullptr;
  message(false, "direct");
  output_copy_out(&record);
  output_copy_out(&record);  // emptied: nothing twice
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "direct\nheld one\nheld two\n");
}

TEST_F(HeldOutput, NothingHeldWritesNothing) {
  testing::internal::CaptureStdout();
  current_output = &record;
  output_prepare();  // the files exist, but stay empty
  current_output = nullptr;
  output_finish(&record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
