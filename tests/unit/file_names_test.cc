// The file-name functions' word logic under each host's conventions: the
// drive-letter and backslash branches run here with Windows conventions as
// data.
#include "vars/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "support/host/host.h"
#include "vars/expand.h"
#include "vars/plain_glob.h"

namespace {

// Selects which word function parts() calls: dir and basename share write_dir_or_basename, while
// notdir and suffix share write_notdir_or_suffix, with the bool argument choosing between each
// pair.
enum class name_part { dir, basename, notdir, suffix };

std::string parts(name_part part, const char *names,
                  const host_conventions &conventions) {
  // The write functions append at the returned position and give back the new end of the written
  // text.
  char *start = buffer_start();
  char *o = nullptr;
  switch (part) {
    case name_part::dir:
      o = write_dir_or_basename(start, names, false, conventions);
      break;
    case name_part::basename:
      o = write_dir_or_basename(start, names, true, conventions);
      break;
    case name_part::notdir:
      o = write_notdir_or_suffix(start, names, false, conventions);
      break;
    case name_part::suffix:
      o = write_notdir_or_suffix(start, names, true, conventions);
      break;
  }
  // The result is read from expansion.buffer up to the end pointer that the write function
  // returned.
  return std::string(expansion.buffer,
                     static_cast<size_t>(o - expansion.buffer));
}

// One word list with its expected output under each host's conventions. The two columns differ
// only where a drive letter or a backslash is present.
struct part_case {
  name_part part;
  const char *names;
  const char *windows;
  const char *posix;
};

TEST(file_names, parts_of_names_with_and_without_drive_letters) {
  // Worked rows: "a\\b\\c.o" has directory "a\\b\\" on Windows, where backslash separates, but
  // "./" on POSIX, where the word has no separator. "C:foo" keeps "C:" as its directory only on
  // Windows. "d.x\\e" has no suffix on Windows because its last dot lies before the last
  // separator, so only "g." contributes "."; on POSIX the suffix is ".x\\e". Words without a
  // suffix, such as "b", leave nothing in the suffix output.
  const part_case cases[] = {
      {name_part::dir, "C:foo C:/x/y z", "C: C:/x/ ./", "./ C:/x/ ./"},
      {name_part::dir, "a\\b\\c.o", "a\\b\\", "./"},
      {name_part::dir, "/ a/b/ x", "/ a/b/ ./", "/ a/b/ ./"},
      {name_part::notdir, "C:foo a/", "foo ", "C:foo "},
      {name_part::notdir, "a\\b.c  d/e", "b.c e", "a\\b.c e"},
      {name_part::suffix, "a.c b d.x/e f.tar.gz", ".c .gz", ".c .gz"},
      {name_part::suffix, "d.x\\e g.", ".", ".x\\e ."},
      {name_part::basename, "a.c b d.x/e f.tar.gz", "a b d.x/e f.tar",
       "a b d.x/e f.tar"},
      {name_part::basename, "d.x\\e C:a.b", "d.x\\e C:a", "d C:a"},
  };
  // Each row runs under both conventions. The input list is printed on failure to name the row.
  for (const part_case &c : cases) {
    EXPECT_EQ(parts(c.part, c.names, windows_conventions()), c.windows)
        << c.names;
    EXPECT_EQ(parts(c.part, c.names, posix_conventions()), c.posix) << c.names;
  }
}

struct absolute_case {
  const char *word;
  const char *directory;  // null: unknown
  const char *expected;   // null: dropped
};

// A false return means the word was dropped. In that case the result is printed only to help
// diagnose an unexpected keep; otherwise it must equal the expected text.
void check_absolute(const absolute_case &c,
                    const host_conventions &conventions) {
  std::string result;
  bool kept =
      absolute_name(c.word, strlen(c.word), c.directory, conventions, result);
  if (!c.expected) {
    EXPECT_FALSE(kept) << c.word << " gave " << result;
  } else {
    EXPECT_TRUE(kept) << c.word;
    EXPECT_EQ(result, c.expected) << c.word;
  }
}

// A drive-relative word such as "C:foo" becomes "C:./foo" even when the directory is unknown. A
// rooted word without a drive takes the directory's drive ("\\x" gives "D:/x"). ".." stops at a
// drive root ("C:.." gives "C:./"). Backslashes and doubled separators come out as single slashes.
// "//srv" survives as a leading pair. Relative words, and "/x" with no known drive, are dropped
// when the directory is null.
TEST(file_names, absolute_names_with_windows_conventions) {
  const absolute_case cases[] = {
      {"C:foo", "D:/w", "C:./foo"},
      {"C:foo", nullptr, "C:./foo"},
      {"c:\\x\\..\\y\\", "D:/w", "c:/y"},
      {"C:/", "D:/w", "C:/"},
      {"C:..", "D:/w", "C:./"},
      {"/x/../y/.", "D:/w", "D:/y"},
      {"\\x", "D:/w", "D:/x"},
      {"//srv/a/..", "D:/w", "//srv"},
      {"x/./y\\\\z", "D:/w", "D:/w/x/y/z"},
      {"../../..", "D:/w/v", "D:/"},
      {"x", nullptr, nullptr},
      {"/x", nullptr, nullptr},
  };
  for (const absolute_case &c : cases) check_absolute(c, windows_conventions());
}

// Under POSIX, backslash and "C:" are ordinary characters: "a\\b/../c" loses the whole "a\\b"
// component, and "C:foo" is relative. A leading "//" collapses to one slash. "/x" is kept without
// a directory because it is already absolute.
TEST(file_names, absolute_names_with_posix_conventions) {
  const absolute_case cases[] = {
      {"/x/../y/.", "/home/u", "/y"},
      {"//srv/a/..", "/home/u", "/srv"},
      {"a\\b/../c", "/home/u", "/home/u/c"},
      {"C:foo", "/home/u", "/home/u/C:foo"},
      {"../../../..", "/home/u", "/"},
      {"x//y/", "/", "/x/y"},
      {"/x", nullptr, "/x"},
      {"x", nullptr, nullptr},
  };
  for (const absolute_case &c : cases) check_absolute(c, posix_conventions());
}

// A word of exactly absolute_name_limit bytes is dropped even against "/".
TEST(file_names, absolute_names_past_the_limit_are_dropped) {
  const std::string long_word(absolute_name_limit, 'a');
  std::string result;
  EXPECT_FALSE(absolute_name(long_word.c_str(), long_word.size(), "/",
                             posix_conventions(), result));
  // Short enough as written, too long once joined to the directory.
  const std::string directory = "/" + std::string(600, 'd');
  const std::string word(500, 'w');
  // 500 bytes joined to a 601-byte directory is dropped while the same word against "/" is kept,
  // so the limit applies to the joined name.
  EXPECT_FALSE(absolute_name(word.c_str(), word.size(), directory.c_str(),
                             posix_conventions(), result));
  EXPECT_TRUE(absolute_name(word.c_str(), word.size(), "/", posix_conventions(),
                            result));
}

struct match_case {
  const char *pattern;
  const char *name;
  bool posix;
  bool windows;
};

// A leading dot in the name is matched only by a literal dot, never by '*', '?' or a bracket. "[!"
// and "[^" both negate. A ']' first inside brackets is literal. '*' matches an empty name.
TEST(file_names, glob_components_match_like_file_names) {
  const match_case cases[] = {
      {"*.c", "a.c", true, true},
      {"*.c", ".a.c", false, false},  // a leading dot needs a literal dot
      {".*", ".a", true, true},
      {"?a", ".a", false, false},
      {"[.]a", ".a", false, false},
      {"a?c", "abc", true, true},
      {"a?c", "ac", false, false},
      {"[a-c]x", "bx", true, true},
      {"[!a-c]x", "bx", false, false},
      {"[^a-c]x", "dx", true, true},
      {"[]]", "]", true, true},
      {"[x", "[x", true, true},  // an unclosed bracket is literal
      {"a*b*c", "aXbYbc", true, true},
      {"a\\*", "a*", true, false},  // '\' escapes only where it is no separator
      {"a\\*", "ab", false, false},
      {"*", "", true, true},
  };
  for (const match_case &c : cases) {
    EXPECT_EQ(glob_component_matches(c.pattern, c.name, posix_conventions()),
              c.posix)
        << c.pattern << " / " << c.name;
    EXPECT_EQ(glob_component_matches(c.pattern, c.name, windows_conventions()),
              c.windows)
        << c.pattern << " / " << c.name;
  }
}

}  // namespace
