// Continuation collapsing on logical lines.
#include "read/line_text.h"

#include <cstring>

#include "read/reader_state.h"
#include "support/char_class.h"

void join_continued_lines(char *line) {
  char *in = strchr(line, '\n');
  if (!in) return;
  // Everything before the first newline stays; count the backslashes just
  // before it there, then copy onwards keeping a running count, because the
  // text behind `in` is being overwritten.
  char *out = in;
  long run = 0;
  while (out - run > line && out[-1 - run] == '\\') ++run;
  while (*in) {
    char c = *in++;
    if (c != '\n') {
      run = c == '\\' ? run + 1 : 0;
      *out++ = c;
      continue;
    }
    out -= run - run / 2;  // the run of n backslashes becomes n/2
    if (run % 2 == 0) {
      *out++ = '\n';
      run = 0;
      continue;
    }
    while (is_blank(*in)) ++in;
    if (!reader.posix_mode && run / 2 == 0)
      while (out > line && is_blank(out[-1])) --out;
    *out++ = ' ';
    run = 0;
  }
  *out = '\0';
}
