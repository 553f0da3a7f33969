// The wildcard matcher and path expansion: a table of patterns for the
// matcher under both hosts' conventions, and glob over an in-memory tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graph/fnmatch.h"
#include "graph/glob.h"
#include "support/host/host.h"

namespace {

TEST(fnmatch_test, table) {
  const unsigned path = fnm_pathname, period = fnm_period,
                 both = fnm_pathname | fnm_period;
  struct {
    const char *pattern, *name;
    unsigned flags;
    bool posix, windows;  // the result under each host's conventions
  } cases[] = {
      {"*.c", "a.c", 0, true, true},
      {"*.c", "a.C", 0, false, false},  // case matters on both
      {"*.c", ".c", period, false, false},
      {"*.c", ".c", 0, true, true},
      {".*", ".", period, true, true},
      {"?x", ".x", period, false, false},
      {"[.]x", ".x", period, false, false},
      {"*", "a/b", 0, true, true},
      {"*", "a/b", path, false, false},
      {"a?b", "a/b", path, false, false},
      {"a[/]b", "a/b", path, false, false},
      {"*/*.c", "d/x.c", path, true, true},
      {"*/*.c", "d/.x.c", both, false, false},
      {"*\\*.c", "d\\x.c", path, false, true},  // '\' quotes on POSIX only,
      {"*\\*.c", "d\\x.c", 0, false, true},     // it separates on Windows
      {"*\\*.c", "d*.c", 0, true, false},
      {"a\\*", "a*", 0, true, false},
      {"a\\*", "ab", 0, false, false},
      {"a\\*", "a\\b", fnm_noescape, true, true},
      {"[a-c]x", "bx", 0, true, true},
      {"[!a-c]x", "bx", 0, false, false},
      {"[^a-c]x", "dx", 0, true, true},
      {"[]]", "]", 0, true, true},
      {"[!]]", "a", 0, true, true},
      {"[a-]", "-", 0, true, true},
      {"[[:digit:]]*", "7up", 0, true, true},
      {"[[:upper:]]", "a", 0, false, false},
      {"[ab", "[ab", 0, true, true},  // an unclosed bracket is literal
      {"[ab", "a", 0, false, false},
      {"a*b*c*d", "aXbXcXd", 0, true, true},
      {"a*b*c*d", "abcabcabcabcabcabcabcabcabcabcabcabc", 0, false, false},
      {"*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, false,
       false},
      {"**x", "abx", 0, true, true},
      {"", "", 0, true, true},
      {"", "a", 0, false, false},
      {"a*", "a", 0, true, true},
      {"*/x", "a/b/x", path, false, false},
      {"*/*/x", "a/b/x", path, true, true},
  };
  // Every row is checked under both conventions, with the host named in the failure message.
  for (const auto &c : cases) {
    EXPECT_EQ(
        fnmatch_matches_on(posix_conventions(), c.pattern, c.name, c.flags),
        c.posix)
        << "posix: " << c.pattern << " vs " << c.name;
    EXPECT_EQ(
        fnmatch_matches_on(windows_conventions(), c.pattern, c.name, c.flags),
        c.windows)
        << "windows: " << c.pattern << " vs " << c.name;
  }
}

// With true as the second argument, "a\\*" counts as plain because the backslash quotes the star;
// with false it counts as a wildcard. An unclosed bracket never counts as one.
TEST(fnmatch_test, wildcard_syntax) {
  EXPECT_TRUE(has_wildcard_syntax("a*", true));
  EXPECT_TRUE(has_wildcard_syntax("a[bc]", true));
  EXPECT_FALSE(has_wildcard_syntax("a[bc", true));
  EXPECT_FALSE(has_wildcard_syntax("a\\*", true));
  EXPECT_TRUE(has_wildcard_syntax("a\\*", false));
  EXPECT_FALSE(has_wildcard_syntax("plain.c", false));
}

// An in-memory tree: directory path -> names in listing order.  Names that
// are directories are also keys.
struct fake_tree {
  // Maps a directory path to its names in listing order.
  std::map<std::string, std::vector<std::string>> directories;
  // Every path passed to fake_open, in call order, including paths that are not in the tree.
  std::vector<std::string> opened;
};
// The fake callbacks reach the tree only through this pointer, which glob_test::SetUp points at
// the current fixture's tree.
fake_tree *tree;

// Position within one directory's name list. It points into the map, so the map must stay
// unchanged while a cursor is open.
struct fake_cursor {
  const std::vector<std::string> *names;
  size_t next;
};

// Records the path before the lookup, so failed opens are also visible to tests. A path that is
// not a key opens as null. A returned cursor is freed by fake_close.
void *fake_open(const char *path) {
  tree->opened.push_back(path);
  auto it = tree->directories.find(path);
  if (it == tree->directories.end()) return nullptr;
  return new fake_cursor{&it->second, 0};
}
const char *fake_read(void *cursor) {
  auto *c = static_cast<fake_cursor *>(cursor);
  // Hands out the next name, then null at the end. The pointer refers to the string stored in the
  // tree.
  return c->next < c->names->size() ? (*c->names)[c->next++].c_str() : nullptr;
}
void fake_close(void *cursor) { delete static_cast<fake_cursor *>(cursor); }
// Trailing slashes are stripped, keeping a lone "/", and any key reports as a directory. Any other
// path is a file only if its parent's list holds the name. For example "a.c/" strips to "a.c",
// which is not a key, and is then rejected because the original path ends in '/'.
bool fake_status(const char *path, bool *is_directory) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (tree->directories.count(p)) {
    *is_directory = true;
    return true;
  }
  *is_directory = false;
  std::string parent = ".", name = p;
  size_t slash = p.rfind('/');
  if (slash != std::string::npos) {
    parent = slash == 0 ? "/" : p.substr(0, slash);
    name = p.substr(slash + 1);
  }
  if (path[strlen(path) - 1] == '/') return false;  // «file/»
  auto it = tree->directories.find(parent);
  return it != tree->directories.end() &&
         std::find(it->second.begin(), it->second.end(), name) !=
             it->second.end();
}

class glob_test : public ::testing::Test {
 protected:
  // "." and "sub" list "." and ".." entries, while "src" does not. The "." listing is unsorted
  // ("b.c" before "a.c") so the sort and nosort cases differ. "x*y" is a file whose name contains
  // a star, for the escaped pattern case.
  void SetUp() override {
    tree = &files;
    files.directories = {
        {".", {".", "..", "b.c", "a.c", ".h.c", "sub", "src", "x*y"}},
        {"sub", {".", "..", "y.o", "x.c"}},
        {"src", {"m.c", "deep"}},
        {"src/deep", {"z.c"}},
        {"/", {"etc"}},
        {"/etc", {"f"}},
    };
  }
  // Expands under POSIX conventions, by default with glob_nosort so matches come in listing order.
  // It also checks the returned status against the expected one.
  std::vector<std::string> run(const char *pattern,
                               unsigned flags = glob_nosort,
                               glob_status expected = glob_matched) {
    std::vector<std::string> matches;
    glob_directory_functions functions{fake_open, fake_read, fake_close,
                                       fake_status, nullptr};
    EXPECT_EQ(
        glob_expand(pattern, flags, functions, posix_conventions(), &matches),
        expected)
        << pattern;
    return matches;
  }
  fake_tree files;
  using list = std::vector<std::string>;
};

TEST_F(glob_test, expands_component_by_component) {
  struct {
    const char *pattern;
    list expected;
  } cases[] = {
      {"*.c", {"b.c", "a.c"}},  // listing order under glob_nosort
      {".*.c", {".h.c"}},
      {"*/*.c", {"sub/x.c", "src/m.c"}},
      {"s*/", {"sub/", "src/"}},
      {"sub/", {"sub/"}},
      {"a.c", {"a.c"}},
      {"sub/../a.c", {}},  // the fake tree has no "sub/.." entry
      {"src/*/z.c", {"src/deep/z.c"}},
      {"src/*/*", {"src/deep/z.c"}},
      {"/etc/?", {"/etc/f"}},
      {"x\\*y", {"x*y"}},
      {"[ab].c", {"b.c", "a.c"}},
      {"nothing*", {}},
      {"a.c/", {}},
      {"*.c/", {}},
      {"sub//*.o", {"sub//y.o"}},
  };
  // An empty expected list means the status must be glob_no_match.
  for (const auto &c : cases)
    EXPECT_EQ(run(c.pattern, glob_nosort,
                  c.expected.empty() ? glob_no_match : glob_matched),
              c.expected)
        << c.pattern;
}

TEST_F(glob_test, sorts_unless_asked_not_to_and_lists_only_what_it_needs) {
  EXPECT_EQ(run("*.c", 0), (list{"a.c", "b.c"}));
  files.opened.clear();
  run("src/deep/*");
  EXPECT_EQ(files.opened, list{"src/deep"});  // literal parts are not listed
  files.opened.clear();
  run("sub//*.o");
  EXPECT_EQ(files.opened, list{"sub"});
  files.opened.clear();
  run("/etc/*");
  EXPECT_EQ(files.opened, list{"/etc"});
}

// New matches go after the existing entries, and only the new ones are sorted: "kept" stays first
// although it sorts after "b.c". An empty pattern gives glob_no_match.
TEST_F(glob_test, appends_after_earlier_matches) {
  std::vector<std::string> matches{"kept"};
  glob_directory_functions functions{fake_open, fake_read, fake_close,
                                     fake_status, nullptr};
  EXPECT_EQ(glob_expand("*.c", 0, functions, posix_conventions(), &matches),
            glob_matched);
  EXPECT_EQ(matches, (list{"kept", "a.c", "b.c"}));
  EXPECT_EQ(glob_expand("", 0, functions, posix_conventions(), &matches),
            glob_no_match);
}

}  // namespace
