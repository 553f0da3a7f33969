// Search paths: splitting directory lists under both hosts' conventions,
// the vpath directive's three forms, the order of the search, targets
// against mentioned names, and GPATH.
#include "graph/vpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graph/dir_cache.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "vars_fixture.h"

namespace {

using list = std::vector<std::string>;

// Each case is normalized with ';' as the separator. Blanks and path colons become ';', empty
// entries stay empty (as in "::a"), and a colon that follows a single drive letter is kept.
TEST(path_list_test, normalizes_separators) {
  struct {
    const char *text, *expected;
  } cases[] = {
      {"/usr/a:/usr/b", "/usr/a;/usr/b"},
      {"C:/a:D:/b", "C:/a;D:/b"},
      {"c:/x;d:/y", "c:/x;d:/y"},
      {"a b\tc", "a;b;c"},
      {".:src", ".;src"},
      {"::a", ";;a"},
      {"\"C:/x y\":b", "\"C:/x;y\";b"},  // blanks go first, quotes or not
      {"C:", "C:"},
  };
  for (const auto &c : cases) {
    // The call gets a writable copy of the case text rather than the literal; its returned pointer
    // is what gets compared.
    std::string text = c.text;
    EXPECT_STREQ(normalize_path_list(text.data(), ';'), c.expected) << c.text;
  }
}

// Under POSIX rules ';' is not a separator and a trailing backslash stays. "." and "./" are
// dropped, and a trailing slash is removed except from "/" itself. Windows rules keep "C:/" and
// "C:" whole.
TEST(path_list_test, splits_search_directories) {
  struct {
    const char *text;
    bool windows;
    list expected;
  } cases[] = {
      {"src:lib", false, {"src", "lib"}},
      {" src  lib:\tinc ", false, {"src", "lib", "inc"}},
      {".:./:src", false, {"src"}},
      {"src/ /", false, {"src", "/"}},
      {"a\\", false, {"a\\"}},
      {"src;lib", false, {"src;lib"}},
      {"C:/ C: src/", true, {"C:/", "C:", "src"}},
      {"C:/a:D:/b", true, {"C:/a", "D:/b"}},
      {"a\\", true, {"a\\"}},
      {"src:lib", true, {"src", "lib"}},
      {"", false, {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(split_search_dirs(c.text, c.windows ? windows_conventions()
                                                  : posix_conventions()),
              c.expected)
        << c.text;
}

// Each test runs inside a new temporary directory with an empty search path state, so relative
// names refer only to files the test made.
class vpath_test : public vars_test {
 protected:
  void SetUp() override {
    vars_test::SetUp();
    strcache_setup();
    file_database_setup();
    search_paths = search_path_state{};
    // mkdtemp fills in the XXXXXX of this writable array in place; root keeps a copy of the
    // result.
    char pattern[] = "/tmp/zuv_vpath_XXXXXX";
    root = mkdtemp(pattern);
    char here[4096];
    // If getcwd fails, "/" is the fallback so that TearDown still has a directory to return to.
    starting_directory = getcwd(here, sizeof here) ? here : "/";
    ASSERT_EQ(chdir(root.c_str()), 0);
    directory_cache_reset();  // relative names now mean other directories
  }
  void TearDown() override {
    // Entries are cleared before leaving so the next test starts without them.
    search_paths = search_path_state{};
    if (chdir(starting_directory.c_str()) != 0) ADD_FAILURE() << "chdir";
    directory_cache_reset();
    if (system(("rm -rf " + root).c_str()) != 0) ADD_FAILURE() << "cleanup";
  }
  // Each parent directory is made first. For example, "src/sub/w.c" makes "src", then "src/sub".
  // mkdir errors are ignored, so directories that already exist are harmless.
  static void make(const char *name) {
    std::string path = name;
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0777);
    FILE *f = fopen(name, "w");
    ASSERT_NE(f, nullptr) << name;
    fclose(f);
  }
  static void directive(const char *pattern, const char *directories) {
    // A null pattern stays null; a real one is passed as a heap copy.
    vpath_directive(pattern ? xstrdup(pattern) : nullptr, directories);
  }
  static list patterns() {
    list result;
    for (vpath_entry *e = search_paths.entries; e; e = e->next)
      result.push_back(e->pattern);
    return result;
  }
  static std::string find(const char *name, unsigned *entry = nullptr,
                          unsigned *dir = nullptr) {
    // A null timestamp pointer asks for no time.
    const char *found = search_vpath(name, nullptr, entry, dir);
    return found ? found : "<none>";
  }
  std::string root, starting_directory;
};

TEST_F(vpath_test, directive_adds_and_clears) {
  directive("%.c", "src:lib");
  directive("%.h", "inc");
  directive("%.c", "other");
  directive("%.y", ". ./");  // no directory remains: nothing added
  EXPECT_EQ(patterns(), (list{"%.c", "%.h", "%.c"}));
  // A pattern with null directories removes every entry with that pattern, so both "%.c" entries
  // go.
  directive("%.c", nullptr);
  EXPECT_EQ(patterns(), list{"%.h"});
  // With neither a pattern nor directories, every entry is removed.
  directive(nullptr, nullptr);
  EXPECT_EQ(patterns(), list{});
  // A quoted '%' matches only itself.
  directive("a\\%.c", "src");
  ASSERT_NE(search_paths.entries, nullptr);
  EXPECT_STREQ(search_paths.entries->pattern, "a%.c");
  // After unquoting, a null percent marks the pattern as literal.
  EXPECT_EQ(search_paths.entries->percent, nullptr);
}

TEST_F(vpath_test, searches_in_the_order_written) {
  make("one/x.c");
  make("two/x.c");
  make("two/y.c");
  make("gen/z.c");
  make("src/sub/w.c");
  directive("%.c", "one");
  directive("%.c", "two");
  directive("%.h", "one");
  set("VPATH", "gen src");
  // The lists are built after VPATH is set so that its value is read.
  build_vpath_lists();
  unsigned entry, dir;
  // x.c exists under both "one" and "two"; the first entry written wins.
  EXPECT_EQ(find("x.c", &entry, &dir), "one/x.c");
  EXPECT_EQ(entry, 0u);
  EXPECT_EQ(find("y.c", &entry, &dir), "two/y.c");
  EXPECT_EQ(entry, 1u);
  EXPECT_EQ(find("z.c", &entry, &dir), "gen/z.c");
  // Three directive entries come first, so VPATH's directories are reported as entry 3. dir
  // indexes within VPATH: gen is 0, src is 1.
  EXPECT_EQ(entry, 3u);  // after every vpath entry
  EXPECT_EQ(dir, 0u);
  EXPECT_EQ(find("sub/w.c", &entry, &dir), "src/sub/w.c");
  EXPECT_EQ(dir, 1u);
  EXPECT_EQ(find("none.c"), "<none>");
  EXPECT_EQ(find("/x.c"), "<none>");  // absolute names are never searched
}

TEST_F(vpath_test, takes_times_and_targets_into_account) {
  make("src/x.c");
  set("VPATH", "src");
  build_vpath_lists();
  file_timestamp t = timestamp_unknown;
  ASSERT_NE(search_vpath("x.c", &t, nullptr, nullptr), nullptr);
  EXPECT_GE(t, timestamp_first_existing);
  // A name that is a target takes a record only when that is a target too.
  file *goal = file_enter_text("gen.h");
  goal->is_target = 1;
  file *mentioned = file_enter_text("src/gen.h");
  EXPECT_EQ(find("gen.h"), "<none>");
  mentioned->is_target = 1;
  // "src/gen.h" is not on disk, so the time returned comes from its record.
  mentioned->mtime = timestamp_very_old;
  t = timestamp_unknown;
  EXPECT_STREQ(search_vpath("gen.h", &t, nullptr, nullptr), "src/gen.h");
  EXPECT_EQ(t, timestamp_very_old);
  // A plain prerequisite takes a record that is only mentioned.
  file_enter_text("src/dep.h");
  EXPECT_EQ(find("dep.h"), "src/dep.h");
}

TEST_F(vpath_test, gpath_matches_whole_directories) {
  set("GPATH", "src lib/");
  build_vpath_lists();
  // The second argument is the length of the directory part: 3 covers "src", and "lib/" matches
  // after its slash.
  EXPECT_TRUE(search_gpath("src/x.c", 3));
  EXPECT_TRUE(search_gpath("lib/x.c", 3));
  EXPECT_FALSE(search_gpath("src/x.c", 2));
  EXPECT_FALSE(search_gpath("srcdir/x.c", 6));
  // GPATH does not fill the general VPATH list.
  EXPECT_EQ(search_paths.general, nullptr);
}

}  // namespace
