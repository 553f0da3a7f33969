// The directory cache on real temporary directories: splitting paths,
// existence from listings, impossible names, rescans after changes, the
// limit on open streams, wildcards through the cache, and directories that
// cannot be read or vanish.
#include "graph/dir_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/file_system_changes.h"
#include "support/host/host.h"
#include "support/strcache.h"

namespace {

TEST(split_path_test, table) {
  struct {
    const char *path;
    bool windows;
    const char *directory, *name;
  } cases[] = {
      {"x.c", false, ".", "x.c"},
      {"/x.c", false, "/", "x.c"},
      {"a/b/x.c", false, "a/b", "x.c"},
      {"a\\x.c", false, ".", "a\\x.c"},
      {"C:x.c", false, ".", "C:x.c"},
      {"C:/x.c", true, "C:/", "x.c"},
      {"C:x.c", true, "C:", "x.c"},
      {"C:\\x.c", true, "C:\\", "x.c"},
      {"a\\b/c\\x.c", true, "a\\b/c", "x.c"},
      {"/x.c", true, "/", "x.c"},
      {"d/", false, "d", ""},
  };
  for (const auto &c : cases) {
    std::string directory;
    const char *name;
    split_directory_and_name(
        c.path, c.windows ? windows_conventions() : posix_conventions(),
        &directory, &name);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

class dir_cache_test : public ::testing::Test {
 protected:
  void SetUp() override {
    strcache_setup();
    directory_cache_reset();
    char pattern[] = "/tmp/zuv_dircache_XXXXXX";
    root = mkdtemp(pattern);
  }
  void TearDown() override {
    std::string command = "chmod -R u+rwx " + root + " && rm -rf " + root;
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
  }
  std::string at(const std::string &name) const { return root + "/" + name; }
  void make(const std::string &name) const {
    FILE *f = fopen(at(name).c_str(), "w");
    ASSERT_NE(f, nullptr) << name;
    fclose(f);
  }
  void make_dir(const std::string &name) const {
    ASSERT_EQ(mkdir(at(name).c_str(), 0777), 0) << name;
  }
  // Moves the directory's time back, as if the listing were long past.
  void age(const std::string &name) const {
    std::string command = "touch -d '-10 seconds' " + at(name);
    ASSERT_EQ(system(command.c_str()), 0);
  }
  void set_time(const std::string &name, time_t seconds, long nanoseconds) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, at(name).c_str(), times, 0), 0);
  }
  std::vector<std::string> glob(const std::string &pattern) const {
    std::vector<std::string> matches;
    cached_glob(at(pattern).c_str(), &matches);
    for (std::string &m : matches) m.erase(0, root.size() + 1);
    std::sort(matches.begin(), matches.end());
    return matches;
  }
  std::string root;
  using list = std::vector<std::string>;
};

TEST_F(dir_cache_test, answers_from_one_listing) {
  make_dir("d");
  make("d/x.c");
  EXPECT_TRUE(file_exists(at("d/x.c").c_str()));
  EXPECT_FALSE(file_exists(at("d/x.C").c_str()));  // letter case matters
  EXPECT_FALSE(file_exists(at("d/y.c").c_str()));
  EXPECT_TRUE(dir_file_exists(at("d").c_str(), ""));
  EXPECT_FALSE(dir_file_exists(at("missing").c_str(), ""));
  EXPECT_FALSE(file_exists(at("missing/x.c").c_str()));
  // Two spellings of one directory share their contents.
  directory *plain = lookup_directory(at("d").c_str());
  directory *dotted = lookup_directory((root + "/./d/").c_str());
  EXPECT_NE(plain, dotted);
  EXPECT_EQ(plain->contents, dotted->contents);
  EXPECT_EQ(directory_name(at("d").c_str()), plain->name);
}

TEST_F(dir_cache_test, impossible_names_stay_missing) {
  make_dir("d");
  make("d/a.c");
  EXPECT_FALSE(file_exists(at("d/x").c_str()));  // implicit search asks first
  mark_name_missing(at("d/x").c_str());
  EXPECT_TRUE(name_known_missing(at("d/x").c_str()));
  EXPECT_FALSE(name_known_missing(at("d/a.c").c_str()));
  make("d/x");
  EXPECT_FALSE(file_exists(at("d/x").c_str()));
  EXPECT_EQ(glob("d/*"), list{"d/a.c"});
  // A directory that does not exist still remembers its impossible names
  // but does not count as an existing directory.
  mark_name_missing(at("nowhere/y").c_str());
  EXPECT_TRUE(name_known_missing(at("nowhere/y").c_str()));
  EXPECT_FALSE(dir_file_exists(at("nowhere").c_str(), ""));
}

TEST_F(dir_cache_test, sees_files_made_after_the_listing) {
  make_dir("d");
  make("d/old");
  age("d");
  EXPECT_FALSE(file_exists(at("d/new").c_str()));  // read to the end
  make("d/new");  // the directory's time moves forward
  // Nothing the program did could have made it: a miss does not look.
  EXPECT_FALSE(file_exists(at("d/new").c_str()));
  note_file_system_change();
  EXPECT_TRUE(file_exists(at("d/new").c_str()));
  EXPECT_TRUE(file_exists(at("d/old").c_str()));
  // A file made in the same clock tick as the directory's last change
  // leaves its time where it was: a listing taken that soon is not trusted
  // for misses.
  make_dir("e");
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  set_time("e", now.tv_sec, now.tv_nsec | 1);
  EXPECT_FALSE(file_exists(at("e/f").c_str()));
  make("e/f");
  set_time("e", now.tv_sec, now.tv_nsec | 1);
  note_file_system_change();
  EXPECT_TRUE(file_exists(at("e/f").c_str()));
  // Wildcards always look for changes.
  make("d/newer.c");
  EXPECT_EQ(glob("d/*.c"), list{"d/newer.c"});
}

TEST_F(dir_cache_test, keeps_at_most_nine_streams_open) {
  unsigned before = directory_cache.open_streams;
  std::vector<directory *> looked_up;
  for (int i = 0; i < 12; ++i) {
    std::string name = "d" + std::to_string(i);
    make_dir(name);
    make(name + "/f");
    looked_up.push_back(lookup_directory(at(name).c_str()));
    EXPECT_LT(directory_cache.open_streams, directory_stream_limit) << i;
  }
  EXPECT_GE(directory_cache.open_streams, before);
  for (directory *d : looked_up)
    EXPECT_TRUE(directory_has_name(d->contents, "f")) << d->name;
}

TEST_F(dir_cache_test, unreadable_and_vanished_directories_hold_nothing) {
  make("plain");  // exists, but cannot be listed
  EXPECT_FALSE(dir_file_exists(at("plain").c_str(), ""));
  EXPECT_FALSE(file_exists(at("plain/x").c_str()));
  make_dir("locked");
  make("locked/x");
  chmod(at("locked").c_str(), 0);
  if (geteuid() != 0) {
    EXPECT_FALSE(file_exists(at("locked/x").c_str()));
    EXPECT_EQ(glob("locked/*"), list{});
  }
  // Looked up (its stream open), then removed before it is read.
  make_dir("gone");
  make("gone/a");
  directory *gone = lookup_directory(at("gone").c_str());
  ASSERT_EQ(system(("rm -rf " + at("gone")).c_str()), 0);
  EXPECT_FALSE(directory_has_name(gone->contents, "b"));
  EXPECT_FALSE(directory_has_name(gone->contents, "c"));
  // Names read before it vanished are not listed.
  EXPECT_EQ(glob("gone/*"), list{});
}

TEST_F(dir_cache_test, wildcards_use_the_cache) {
  make_dir("w");
  make("w/a.c");
  make("w/.hidden.c");
  make_dir("w/sub");
  make("w/sub/b.c");
  EXPECT_EQ(glob("w/*.c"), list{"w/a.c"});
  EXPECT_EQ(glob("w/.*.c"), list{"w/.hidden.c"});
  EXPECT_EQ(glob("w/*/*.c"), list{"w/sub/b.c"});
  EXPECT_EQ(glob("w/s*/"), list{"w/sub/"});
  EXPECT_EQ(glob("w/a.c/"), list{});
  EXPECT_EQ(glob("w/none*"), list{});
  // A directory made after it was first found missing is listed.
  EXPECT_EQ(glob("later/*"), list{});
  make_dir("later");
  make("later/x");
  EXPECT_EQ(glob("later/*"), list{"later/x"});
}

}  // namespace
