// Logical lines: continuation collapsing, escape-aware searching, comment
// cutting, and splitting streams and strings into logical lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "read/line_source.h"
#include "read/line_text.h"
#include "read/reader_state.h"
#include "support/char_class.h"
#include "support/unquoted_text.h"

namespace {

// Fills the character class table before any test relies on it, and clears posix_mode both before
// and after each test, because joined() sets that shared flag and a leftover true value would
// change the results of later tests.
class logical_lines : public ::testing::Test {
 protected:
  void SetUp() override {
    fill_char_class_table();
    reader.posix_mode = false;
  }
  void TearDown() override { reader.posix_mode = false; }
};

// Takes the text by value so the copy can be edited in place; join_continued_lines can end the
// text early by writing a NUL, so the result is rebuilt through c_str(), which stops at that
// terminator rather than at the std::string's old size.
std::string joined(std::string text, bool posix) {
  reader.posix_mode = posix;
  join_continued_lines(text.data());
  return text.c_str();
}

TEST_F(logical_lines, join_continued_lines_collapses_breaks) {
  struct {
    const char *input;
    const char *normal;
    const char *posix;
  } cases[] = {
      {"x = a\\\n  b", "x = a b", "x = a b"},
      {"x = a \\\nb", "x = a b", "x = a  b"},
      {"x = a  \\\n\t  b", "x = a b", "x = a   b"},
      // An even run keeps the newline and halves the backslashes.
      {"a\\\\\nb", "a\\\nb", "a\\\nb"},
      // Three backslashes: one stays, and the blanks before it too.
      {"a \\\\\\\n b", "a \\ b", "a \\ b"},
      {"a\\\n\\\nb", "a b", "a  b"},
      {"no newline \\ here", "no newline \\ here", "no newline \\ here"},
      {"tail\\\n", "tail ", "tail "},
  };
  // Each input is checked in both modes; posix mode keeps the blanks before the backslash and adds
  // one space for the break, so "x = a  \\\n\t  b" gives "x = a   b" (two kept blanks plus one),
  // while normal mode collapses them all to one space.
  for (const auto &c : cases) {
    EXPECT_EQ(joined(c.input, false), c.normal) << c.input;
    EXPECT_EQ(joined(c.input, true), c.posix) << c.input;
  }
}

TEST_F(logical_lines, find_unquoted_halves_escapes) {
  struct {
    const char *input;
    uint16_t classes;
    const char *text_after;  // the text once escapes were removed
    long position;           // -1: not found
  } cases[] = {
      {"a#b", cc_comment, "a#b", 1},
      {"a\\#b#c", cc_comment, "a#b#c", 3},
      {"a\\\\#b", cc_comment, "a\\#b", 2},
      {"a\\\\\\#b", cc_comment, "a\\#b", -1},
      {"$(x;y);z", cc_semicolon | cc_dollar, "$(x;y);z", 6},
      {"$(x;y);z", cc_semicolon, "$(x;y);z", 3},
      {"${a{b};c};d", cc_semicolon | cc_dollar, "${a{b};c};d", 9},
      {"ab$", cc_semicolon | cc_dollar, "ab$", -1},
      {"$;x;", cc_semicolon | cc_dollar, "$;x;", 3},
      {"plain", cc_colon, "plain", -1},
  };
  // A run of backslashes before a matching character is halved in place: one backslash escapes the
  // '#' and is removed, two become one and leave the '#' live, and three become one that still
  // escapes it. With cc_dollar, "$(...)" and "${...}" spans are skipped, and "$;" counts as a
  // two-character reference, so in "$;x;" the match is at 3.
  for (const auto &c : cases) {
    std::string text = c.input;
    // The match is a pointer into the edited buffer, so its offset is taken against text.data()
    // after the edit.
    char *found = find_unquoted(text.data(), c.classes);
    EXPECT_STREQ(text.c_str(), c.text_after) << c.input;
    EXPECT_EQ(found ? found - text.data() : -1, c.position) << c.input;
  }
}

// An escaped '#' becomes a literal and the cut happens at the next bare '#'; in the second case
// the two backslashes halve to one, so the '#' after them starts the comment.
TEST_F(logical_lines, strip_comment_keeps_escaped_hash) {
  std::string a = "x = a\\#b # c";
  strip_comment(a.data());
  EXPECT_STREQ(a.c_str(), "x = a#b ");
  std::string b = "x = a\\\\# c";
  strip_comment(b.data());
  EXPECT_STREQ(b.c_str(), "x = a\\");
}

// One record per logical line: the count returned by next_logical_line, a copy of the line text,
// and the source's line number when the line was returned.
struct read_line {
  long count;
  std::string text;
  unsigned long line_number;
};

// Reads until next_logical_line returns a negative value; each line is copied into a std::string
// at once, so later reads cannot change entries already stored.
std::vector<read_line> read_all(line_source *source) {
  std::vector<read_line> lines;
  long count;
  while ((count = next_logical_line(source)) >= 0)
    lines.push_back({count, source->line, source->location.line_number});
  return lines;
}

// A regular file is read at its size; a pipe (standard input) into a
// buffer that starts at `buffer_size` and grows.
enum class stream_kind { file, pipe };

// A file kind goes through tmpfile() so the reader sees a regular file with a known size; a pipe
// kind writes everything and then closes the write end, so the reader meets end of file after the
// text.
FILE *stream_holding(const std::string &content, stream_kind kind) {
  if (kind == stream_kind::file) {
    FILE *stream = tmpfile();
    fwrite(content.data(), 1, content.size(), stream);
    rewind(stream);
    return stream;
  }
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  // The tests' texts fit in the pipe, so writing first cannot block.
  EXPECT_EQ(write(ends[1], content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  close(ends[1]);
  return fdopen(ends[0], "r");
}

// The source gets a dup of the descriptor, so closing the stdio stream right after does not close
// the one the source reads. The smaller buffer_size values used by some tests force the buffer to
// grow.
std::vector<read_line> read_stream_text(const std::string &content,
                                        size_t buffer_size = 200,
                                        stream_kind kind = stream_kind::file) {
  FILE *stream = stream_holding(content, kind);
  line_source source;
  // The source closes the descriptor it is given.
  open_file_status status = open_descriptor_source(&source, dup(fileno(stream)),
                                                   "test.mk", buffer_size);
  fclose(stream);
  EXPECT_EQ(status.regular, kind == stream_kind::file);
  if (status.regular) {
    EXPECT_EQ(status.size, content.size());
  }
  std::vector<read_line> lines = read_all(&source);
  close_stream_source(&source);
  return lines;
}

std::vector<std::string> texts_of(const std::vector<read_line> &lines) {
  std::vector<std::string> texts;
  for (const read_line &line : lines) texts.push_back(line.text);
  return texts;
}

// Buffers are handed from one makefile to the next: a shorter file read
// after a longer one, or a file read while another is still open (an
// include), sees its own text only.
TEST_F(logical_lines, buffers_passed_on_hold_only_their_own_text) {
  using texts = std::vector<std::string>;
  // 5000 bytes is far beyond the default 200-byte buffer, so the buffer must grow; the short "a"
  // read next must then show none of the old x's, and empty input must give no lines at all.
  std::string long_text(5000, 'x');
  EXPECT_EQ(texts_of(read_stream_text(long_text + "\nend\n")),
            (texts{long_text, "end"}));
  EXPECT_EQ(texts_of(read_stream_text("a")), (texts{"a"}));
  EXPECT_EQ(texts_of(read_stream_text("")), texts{});
  EXPECT_EQ(texts_of(read_stream_text("p\nq", 16, stream_kind::pipe)),
            (texts{"p", "q"}));

  // The outer source stays open with one line still unread while a whole 5000-byte file is read
  // through another source; its remaining line must still come back as "outer 2".
  FILE *outer_stream = stream_holding("outer 1\nouter 2\n", stream_kind::file);
  line_source outer;
  open_descriptor_source(&outer, dup(fileno(outer_stream)), "outer.mk", 64);
  fclose(outer_stream);
  ASSERT_GE(next_logical_line(&outer), 0);
  EXPECT_STREQ(outer.line, "outer 1");
  EXPECT_EQ(texts_of(read_stream_text(long_text)), texts{long_text});
  EXPECT_EQ(texts_of(read_all(&outer)), texts{"outer 2"});
  close_stream_source(&outer);
}

TEST_F(logical_lines, stream_lines_count_physical_lines) {
  auto lines = read_stream_text("a\nb \\\n  c\\\\\nd\\\ne\n\nlast");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, "a");
  EXPECT_EQ(lines[1].text, "b \\\n  c\\\\");
  EXPECT_EQ(lines[1].count, 2);
  EXPECT_EQ(lines[2].text, "d\\\ne");
  EXPECT_EQ(lines[2].line_number, 4u);
  EXPECT_EQ(lines[3].text, "");
  EXPECT_EQ(lines[4].text, "last");
  EXPECT_EQ(lines[4].line_number, 7u);
  EXPECT_EQ(lines[4].count, 1);
}

TEST_F(logical_lines, stream_drops_carriage_return_before_newline) {
  // A carriage return is dropped only when a newline follows it, so "\\\r\n" still acts as a
  // continuation and becomes "\\\n", while the lone '\r' in "c\rd" stays.
  auto lines = read_stream_text("a = 1\r\nb = 2 \\\r\n 3\r\nc\rd\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "a = 1");
  EXPECT_EQ(lines[1].text, "b = 2 \\\n 3");
  EXPECT_EQ(lines[2].text, "c\rd");
}

TEST_F(logical_lines, long_lines_are_read_whole_from_files_and_pipes) {
  // With a 16-byte start, two 1000-byte physical lines make the buffer grow many times, for both a
  // sized regular file and an unsized pipe.
  std::string long_line(1000, 'x');
  for (stream_kind kind : {stream_kind::file, stream_kind::pipe}) {
    auto lines =
        read_stream_text(long_line + " \\\n" + long_line + "\nend\n", 16, kind);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, long_line + " \\\n" + long_line);
    EXPECT_EQ(lines[1].text, "end");
    EXPECT_EQ(lines[1].line_number, 3u);
  }
}

TEST_F(logical_lines, nul_byte_loses_rest_of_its_physical_line_only) {
  testing::internal::CaptureStderr();
  auto lines = read_stream_text(std::string("ab\0cd\nnext\n\0x\nlast\n", 19));
  std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "ab");
  EXPECT_EQ(lines[1].text, "next");
  EXPECT_EQ(lines[2].text, "");
  EXPECT_EQ(lines[3].text, "last");
  EXPECT_EQ(lines[3].line_number, 4u);
  EXPECT_NE(errors.find("test.mk:1: warning: NUL character seen; rest of line "
                        "ignored"),
            std::string::npos);
  EXPECT_NE(errors.find("test.mk:3: warning: NUL"), std::string::npos);
}

TEST_F(logical_lines, string_lines_keep_their_location) {
  // Every line from a string source reports the starting line number 7; "d\\\\" ends in two
  // backslashes, so it does not continue onto "e". An empty string gives -1 on the first call.
  std::string text = "a\nb\\\nc\nd\\\\\ne";
  line_source source;
  open_string_source(&source, text.data(), makefile_location{"eval.mk", 7});
  auto lines = read_all(&source);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].text, "b\\\nc");
  EXPECT_EQ(lines[2].text, "d\\\\");
  EXPECT_EQ(lines[3].text, "e");
  for (const read_line &line : lines) EXPECT_EQ(line.line_number, 7u);
  std::string empty;
  open_string_source(&source, empty.data(), makefile_location{nullptr, 1});
  EXPECT_EQ(next_logical_line(&source), -1);
}

}  // namespace
