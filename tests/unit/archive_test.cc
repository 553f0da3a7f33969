// Archive members: the header forms of the common «ar» format, damaged
// archives, touching a member's date, member wildcards and the one
// splitter of «archive(member)» names.
#include "archive/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/member_name.h"

namespace {

// A 60-byte member header with blank-padded fields.
std::string header(const std::string &name, const std::string &date,
                   const std::string &size) {
  // Sixty header bytes plus the NUL that snprintf writes.
  char text[61];
  // Fields of 16, 12, 6, 6, 8 and 10 bytes plus "`\n" make 60; name, date and size are cut to
  // their width, e.g. header("a.o/", "1000", "3") pads "a.o/" with twelve blanks.
  snprintf(text, sizeof text, "%-16.16s%-12.12s%-6s%-6s%-8s%-10.10s`\n",
           name.c_str(), date.c_str(), "0", "0", "644", size.c_str());
  return text;
}

const std::string magic = "!<arch>\n";

// Short names ending in '/', an odd-sized member and its padding byte.
const std::string short_names = magic + header("a.o/", "1000", "3") + "abc\n" +
                                header("b.o/", "2000", "2") + "xy";
// A symbol index, then the long-name table and members naming it.
const std::string long_names =
    magic + header("/", "0", "4") + std::string(4, '\0') +
    header("//", "", "44") + "long_member_name_1.o/\nlong_member_name_2.o/\n" +
    header("/0", "10", "2") + "p1" + header("/22", "20", "2") + "p2";
// The name stored after the header, counted in the size, NUL-padded.
const std::string name_after_header =
    magic + header("#1/20", "30", "22") +
    std::string("bsd.o\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20) + "zz";
// A name that filled the whole field and may have been cut.
const std::string full_width =
    magic + header("abcdefghijklmnop", "40", "2") + "qq";
// A member dated 0, which date_of reports as -1, as missing.
const std::string dated_zero = magic + header("z.o/", "0", "2") + "zz";
// Past 2038: more than a 32-bit long holds.
const std::string dated_2100 = magic + header("y.o/", "4102444800", "2") + "yy";

class archive_test : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zuv_archive_XXXXXX";
    // Each test gets its own directory; TearDown removes it whole.
    root = mkdtemp(pattern);
  }
  void TearDown() override {
    std::string command = "rm -rf " + root;
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
  }
  std::string write(const std::string &bytes) const {
    // Always the same lib.a, so each write replaces the previous archive.
    std::string path = root + "/lib.a";
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
  std::string read(const std::string &path) const {
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    // Read byte by byte so NUL bytes are kept and an unchanged archive compares exactly.
    for (int c; (c = fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    fclose(f);
    return bytes;
  }
  // The member's date, or -1 when it counts as missing.
  int64_t date_of(const std::string &archive, const char *member) const {
    int64_t seconds = -1;
    // A false return gives -1 whatever seconds holds.
    return archive_member_date(archive.c_str(), member, &seconds) ? seconds
                                                                  : -1;
  }
  std::string root;
};

// b.o follows a.o's odd 3-byte data and one padding newline; "/0" and "/22" are offsets into the
// 44-byte "//" table, whose first name with its "/\n" takes 22 bytes; "#1/20" takes 20 of the
// member's 22 bytes for the name, leaving "zz".
TEST_F(archive_test, member_dates_from_every_header_form) {
  struct date_case {
    const std::string *archive;
    const char *member;
    int64_t date;  // -1: missing
  } cases[] = {
      {&short_names, "a.o", 1000},
      {&short_names, "b.o", 2000},  // found past the padding byte
      {&short_names, "dir/a.o", 1000},
      {&short_names, "c.o", -1},
      {&long_names, "long_member_name_1.o", 10},
      {&long_names, "long_member_name_2.o", 20},
      {&long_names, "long_member_name_2", -1},  // table names agree wholly
      {&name_after_header, "bsd.o", 30},
      {&full_width, "abcdefghijklmnopqrst", 40},  // first 15 agree
      {&full_width, "abcdefghijklmnZ", -1},
      {&dated_zero, "z.o", -1},
      {&dated_2100, "y.o", 4102444800},
  };
  for (const date_case &c : cases)
    EXPECT_EQ(date_of(write(*c.archive), c.member), c.date) << c.member;
}

TEST_F(archive_test, damaged_archives_are_invalid_not_read_beyond) {
  // In order: no magic, a header cut at 30 bytes, a size with a letter, a date with a colon, a
  // size past the end, a 50-byte name in a 22-byte member, and offset 99 in a 4-byte table.
  const std::string damaged[] = {
      "not an archive at all\n",
      magic + header("a.o/", "1000", "3").substr(0, 30),  // cut header
      magic + header("a.o/", "1000", "12x") + "abc\n",
      magic + header("a.o/", "10:00", "3") + "abc\n",
      magic + header("a.o/", "1000", "9999") + "abc\n",  // past the end
      magic + header("#1/50", "30", "22") + std::string(22, 'n'),
      magic + header("//", "", "4") + "x.o/" + header("/99", "1", "1") + "a",
  };
  // Each damaged archive must be refused by scan and touch alike and left byte for byte as
  // written.
  for (const std::string &bytes : damaged) {
    std::string path = write(bytes);
    EXPECT_EQ(
        archive_scan(path.c_str(), [](const archive_member &) { return 0L; }),
        archive_invalid)
        << bytes;
    EXPECT_EQ(ar_member_touch(path.c_str(), "a.o"), member_touch_invalid);
    EXPECT_EQ(read(path), bytes);
  }
  // A file that does not exist gives a separate result from one that is damaged.
  EXPECT_EQ(archive_scan((root + "/none.a").c_str(),
                         [](const archive_member &) { return 0L; }),
            archive_cannot_open);
}

TEST_F(archive_test, touch_writes_only_the_date_field) {
  std::string path = write(short_names);
  // Afterwards b.o's date equals the archive's modification time as stat reports it, and a.o keeps
  // 1000.
  ASSERT_EQ(ar_member_touch(path.c_str(), "b.o"), member_touched);
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(date_of(path, "b.o"), static_cast<int64_t>(status.st_mtime));
  EXPECT_EQ(date_of(path, "a.o"), 1000);
  std::string after = read(path);
  // The date field starts 16 bytes into b.o's header and spans 12; everything before and after it
  // must be unchanged.
  size_t date_field = short_names.find("b.o/") + 16;
  EXPECT_EQ(after.substr(0, date_field), short_names.substr(0, date_field));
  EXPECT_EQ(after.substr(date_field + 12), short_names.substr(date_field + 12));

  // An absent member and an absent archive give distinct results.
  EXPECT_EQ(ar_member_touch(path.c_str(), "c.o"), member_touch_no_member);
  EXPECT_EQ(ar_member_touch((root + "/none.a").c_str(), "a.o"),
            member_touch_no_archive);
}

TEST_F(archive_test, member_wildcards_list_sorted_members_only) {
  // A symbol index "/", then c.o, a.o, .x.o, b.c and b.o, each with one data byte and a padding
  // newline.
  std::string path = write(
      magic + header("/", "0", "4") + std::string(4, '\0') +
      header("c.o/", "1", "1") + "c\n" + header("a.o/", "1", "1") + "a\n" +
      header(".x.o/", "1", "1") + "x\n" + header("b.c/", "1", "1") + "b\n" +
      header("b.o/", "1", "1") + "b\n");
  std::vector<std::string> expected = {path + "(a.o)", path + "(b.o)",
                                       path + "(c.o)"};
  // Sorted and written as path(member); the index and the dot-name .x.o are left out, so "*" gives
  // four, and a name without wildcards gives none.
  EXPECT_EQ(archive_member_glob(path.c_str(), "*.o"), expected);
  EXPECT_EQ(archive_member_glob(path.c_str(), "*").size(), 4u);
  EXPECT_TRUE(archive_member_glob(path.c_str(), "a.o").empty());
}

// The cases match a split at the first '(' after the first character: "(a(b)" keeps "(a" as
// archive and "a(b(c)" gives member "b(c", while an empty archive, an empty member or a missing
// ")" is no member name.
TEST(archive_member_names, one_split_for_every_caller) {
  struct split_case {
    const char *name;
    const char *archive;  // null: not a member name
    const char *member;
  } cases[] = {
      {"lib.a(m.o)", "lib.a", "m.o"},
      {"lib.a(dir/m.o)", "lib.a", "dir/m.o"},
      {"(a(b)", "(a", "b"},  // the archive name is never empty
      {"a(b(c)", "a", "b(c"},
      {"lib.a((sym))", "lib.a", "(sym)"},
      {"lib.a()", nullptr, nullptr},
      {"(ab)", nullptr, nullptr},
      {"lib.a(m.o", nullptr, nullptr},
      {"plain", nullptr, nullptr},
  };
  for (const split_case &c : cases) {
    std::string archive, member;
    bool is_member = split_archive_member(c.name, &archive, &member);
    EXPECT_EQ(is_member, c.archive != nullptr) << c.name;
    // The parts are compared only when the name is a member and one was expected.
    if (!is_member || !c.archive) continue;
    EXPECT_EQ(archive, c.archive) << c.name;
    EXPECT_EQ(member, c.member) << c.name;
  }
  // A member written in parentheses, as in "lib.a((sym))", counts as a symbol member.
  EXPECT_TRUE(is_symbol_member("(sym)"));
  EXPECT_FALSE(is_symbol_member("m.o"));
}

}  // namespace
