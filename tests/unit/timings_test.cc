// Recipe texts in the --timings record must always make valid JSON strings.
#include "exec/timings.h"

#include <gtest/gtest.h>

namespace {

struct quote_case {
  const char *text;
  const char *quoted;
};

TEST(timings, json_quote_escapes_what_json_forbids_and_keeps_utf8) {
  const quote_case cases[] = {
      {"", "\"\""},
      {"cc -c a.c", "\"cc -c a.c\""},
      {"echo \"a\\b\"", "\"echo \\\"a\\\\b\\\"\""},
      {"a\nb\tc", "\"a\\nb\\tc\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa7",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa7\""},
      // Bytes that are not UTF-8: a lone continuation, a cut sequence, an
      // overlong form, a surrogate, a byte that never starts one.
      {"\x80", "\"\\u0080\""},
      {"\xe2\x82 x", "\"\\u00e2\\u0082 x\""},
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"\xe0\x80\x80", "\"\\u00e0\\u0080\\u0080\""},
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"\xff", "\"\\u00ff\""},
  };
  for (const quote_case &c : cases)
    EXPECT_EQ(json_quote(c.text), c.quoted) << c.text;
}

}  // namespace
