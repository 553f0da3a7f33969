// Name sequences: word splitting with escapes, "./" stripping, archive
// groups, '~', wildcards through the glob hook, stop characters.
#include "vars/name_sequence.h"

#include <string>
#include <vector>

#include "support/host/host.h"
#include "support/strcache.h"
#include "vars_fixture.h"

namespace {

// Sets up the string cache, since names are cached unless seq_no_cache is given, and clears the
// hooks before and after each test so a glob hook installed by one test cannot reach the next.
class name_sequence_test : public vars_test {
 protected:
  void SetUp() override {
    vars_test::SetUp();
    strcache_setup();
    sequence_hooks = name_sequence_hooks{};
  }
  void TearDown() override { sequence_hooks = name_sequence_hooks{}; }

  // The names parsed from `text`, and what is left at the cursor.
  static std::vector<std::string> names(const char *text, unsigned flags = 0,
                                        uint16_t stop = cc_end,
                                        std::string *left = nullptr,
                                        const char *prefix = nullptr) {
    // The text is copied because parsing advances a cursor through a writable buffer; each list
    // node is freed, and its name only under seq_no_cache, because cached names belong to the
    // string cache.
    std::string copy = text;
    char *cursor = copy.data();
    auto *list = static_cast<name_item *>(
        parse_name_sequence(&cursor, sizeof(name_item), stop, prefix, flags));
    if (left) *left = cursor;
    std::vector<std::string> result;
    while (list) {
      result.push_back(list->name);
      name_item *next = list->next;
      if (flags & seq_no_cache) free(const_cast<char *>(list->name));
      free(list);
      list = next;
    }
    return result;
  }
  using list = std::vector<std::string>;
};

TEST_F(name_sequence_test, splits_words) {
  struct {
    const char *text;
    unsigned flags;
    list expected;
  } cases[] = {
      {"  a   b\tc ", 0, {"a", "b", "c"}},
      {"./a.o ./././b.o ./ .//c", 0, {"a.o", "b.o", "./", "c"}},
      {"./a.o", seq_no_strip, {"./a.o"}},
      {"a\\ b c\\\\ d", 0, {"a b", "c\\", "d"}},
      {"lib.a(x.o y.o) z", 0, {"lib.a(x.o)", "lib.a(y.o)", "z"}},
      {"lib.a( x.o ) z", 0, {"lib.a(x.o)", "z"}},
      {"lib.a(x.o)", 0, {"lib.a(x.o)"}},
      {"lib.a(x.o y.o)", seq_no_archive, {"lib.a(x.o", "y.o)"}},
      {"(a b)", 0, {"(a", "b)"}},
      {"lib(a b", 0, {"lib(a", "b"}},
      {"", 0, {}},
  };
  // "./" is stripped from the front of names, but a bare "./" stays; an archive group "lib.a(x.o
  // y.o)" yields one "lib.a(member)" name per member, while an unopened or unclosed group is left
  // as plain words.
  for (const auto &c : cases)
    EXPECT_EQ(names(c.text, c.flags), c.expected) << c.text;
}

TEST_F(name_sequence_test, stops_at_stop_classes) {
  std::string left;
  // Parsing stops before the first word that starts with a stop-class character, and the cursor is
  // left pointing at it, here "| c d".
  EXPECT_EQ(names("a b | c d", 0, cc_pipe, &left), (list{"a", "b"}));
  EXPECT_EQ(left, "| c d");
  // An escaped colon stays in the name as a literal ':', and only the bare colon stops the parse.
  EXPECT_EQ(names("%.o\\:x: rest", seq_no_glob, cc_colon, &left),
            (list{"%.o:x"}));
  EXPECT_EQ(left, ": rest");
  // No drive letters on this host's conventions unless the host has them.
  if (!host().drive_letters) {
    EXPECT_EQ(names("c:/x y", 0, cc_colon, &left), (list{"c"}));
  } else {
    EXPECT_EQ(names("c:/x y", 0, cc_colon, &left), (list{"c:/x", "y"}));
  }
}

TEST_F(name_sequence_test, prefix_and_heap_copies) {
  // The prefix is put before each name, and seq_no_cache makes the names heap copies, which
  // names() frees.
  EXPECT_EQ(names("a b", seq_no_cache, cc_end, nullptr, "dir/"),
            (list{"dir/a", "dir/b"}));
}

TEST_F(name_sequence_test, tilde_uses_home) {
  set("HOME", "/home/me");
  EXPECT_EQ(names("~/x.mk ~ ~bob/x.mk"),
            (list{"/home/me/x.mk", "/home/me", "~bob/x.mk"}));
  EXPECT_EQ(names("~/x.mk", seq_no_glob), (list{"~/x.mk"}));
  char *expanded = expand_tilde("~/y");
  EXPECT_STREQ(expanded, "/home/me/y");
  free(expanded);
  EXPECT_EQ(expand_tilde("~bob"), nullptr);
}

TEST_F(name_sequence_test, wildcards_go_through_the_glob_hook) {
  // Without a hook nothing matches: names stay, or vanish under seq_exists.
  EXPECT_EQ(names("*.c plain"), (list{"*.c", "plain"}));
  EXPECT_EQ(names("*.c plain", seq_exists), (list{}));
  // The hook returns "b.c" before "a.c", yet the expected order is sorted. A name with no match
  // stays as typed unless seq_exists drops it. A glob_failed result keeps "bad[" even under
  // seq_exists, and seq_no_glob skips the hook entirely.
  sequence_hooks.glob = [](const char *pattern,
                           std::vector<std::string> *matches) {
    std::string p = pattern;
    if (p == "*.c") {
      *matches = {"b.c", "a.c"};
      return glob_matched;
    }
    if (p == "bad[") return glob_failed;
    return p == "plain" ? (matches->push_back("plain"), glob_matched)
                        : glob_no_match;
  };
  EXPECT_EQ(names("*.c none*"), (list{"a.c", "b.c", "none*"}));
  EXPECT_EQ(names("*.c none* plain", seq_exists),
            (list{"a.c", "b.c", "plain"}));
  EXPECT_EQ(names("bad[", seq_exists), (list{"bad["}));
  EXPECT_EQ(names("*.c", seq_no_glob), (list{"*.c"}));
}

}  // namespace
