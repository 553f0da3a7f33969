#include "support/text_set.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Prefixes and extensions of stored texts are different texts: a lookup
// must compare whole texts, not stop at the shorter one.
TEST(text_set_test, holds_exactly_the_texts_added) {
  text_set set;
  EXPECT_FALSE(set.contains("a"));
  for (const char *text : {"f12", "f1", "", "f123", "g12"})
    EXPECT_TRUE(set.insert(text)) << text;
  EXPECT_FALSE(set.insert("f12"));
  EXPECT_FALSE(set.insert(std::string("xf12x").substr(1, 3)));
  EXPECT_EQ(set.size(), 5u);
  struct {
    const char *text;
    bool present;
  } cases[] = {{"f12", true},    {"f1", true},  {"", true},
               {"f123", true},   {"g12", true}, {"f", false},
               {"f1234", false}, {"g1", false}, {"F12", false}};
  for (const auto &c : cases)
    EXPECT_EQ(set.contains(c.text), c.present) << '"' << c.text << '"';
}

// Growing rebuilds the table from the stored texts: every one stays
// findable and no absent one appears.
TEST(text_set_test, keeps_every_text_across_growth) {
  text_set set;
  for (int i = 0; i < 5000; ++i) set.insert("t" + std::to_string(i));
  EXPECT_EQ(set.size(), 5000u);
  for (int i = 0; i < 5000; ++i)
    ASSERT_TRUE(set.contains("t" + std::to_string(i))) << i;
  for (int i = 5000; i < 6000; ++i)
    ASSERT_FALSE(set.contains("t" + std::to_string(i))) << i;
}

// Past 16 MB of texts an offset needs the bits that otherwise hold a part
// of the hash: the texts stored before and after stay findable.
TEST(text_set_test, keeps_every_text_past_sixteen_megabytes) {
  text_set set;
  auto text = [](int i) {
    return std::string(1 << 20, 'a' + i % 26) + "#" + std::to_string(i);
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(set.insert(text(i))) << i;
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(set.contains(text(i))) << i;
    EXPECT_FALSE(set.insert(text(i))) << i;
  }
  EXPECT_FALSE(set.contains(text(20)));
  EXPECT_EQ(set.size(), 20u);
}

}  // namespace
