// The text an expansion reads.  expand_into works on its own copy of the
// text it is given, since expanding may redefine the very variable whose
// value it reads.  A nested expansion of a piece of that copy (a computed
// name, a function's argument) reads the piece in place instead of copying
// it again: text nested N levels deep would otherwise be copied at every
// level, N² in time and memory.  The piece is ended by a NUL written over
// the character after it, put back when its expansion is done, so the
// engine reads every piece as a C text.
//
// The closer that balances a bracket is found by counting brackets, which
// reads all the text nested inside it, again at every level.  Once the
// counting over one copy has read more than the copy's length, the closer
// of every bracket in it is found in one pass and looked up from then on.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

// One copy and the piece of it being expanded.
struct expansion_source {
  char *text = nullptr;  // the copy, NUL-terminated
  size_t length = 0;
  char *end = nullptr;  // the end of the piece being expanded: a NUL
  // The characters under the NULs that end the pieces, innermost last.
  std::vector<std::pair<char *, char>> cuts;
  size_t scanned = 0;  // bytes read by bracket counting so far
  // By offset: where the bracket there is closed, `no_closer` if it is not
  // a bracket or never closed.  Empty until built.
  std::vector<size_t> closers;
  // Pieces split off in place by source_cuts, innermost last: start, end.
  std::vector<std::pair<const char *, const char *>> pieces;
  expansion_source *outer = nullptr;  // the source this one interrupted
};

// Makes [text, text + length) (length < 0: up to its NUL) the text being
// expanded for as long as it lives: a piece of the current source when it
// lies inside it, otherwise a fresh copy.
class expansion_text {
 public:
  expansion_text(const char *text, long length);
  ~expansion_text();
  expansion_text(const expansion_text &) = delete;
  expansion_text &operator=(const expansion_text &) = delete;

  // The text to read, NUL-terminated.
  const char *start() const { return start_; }

 private:
  expansion_source own_;  // used when the text is copied
  expansion_source *piece_of_ = nullptr;
  char *saved_end_ = nullptr;
  const char *start_ = nullptr;
};

// Splits pieces off the text being expanded in place, for as long as it
// lives: each ends by a NUL over the character after it (a call's comma or
// closer), registered like the ends of the pieces being expanded, so that
// the closer table reads through them.  Put back, last first, when done.
// A call whose arguments are expanded only when needed passes them on
// this way rather than copying the rest of the text at every level.
class source_cuts {
 public:
  source_cuts() = default;
  ~source_cuts();
  source_cuts(const source_cuts &) = delete;
  source_cuts &operator=(const source_cuts &) = delete;

  // Whether [begin, end] lies in the text being expanded: only then can
  // it be cut.
  bool possible(const char *begin, const char *end);
  // Ends the piece [start, end) at `end`.
  void cut(char *start, char *end);

 private:
  expansion_source *source_ = nullptr;
  size_t count_ = 0;
};

// Where `text` ends: the end of the piece it starts when source_cuts split
// it off (found without reading it), otherwise its NUL.
const char *piece_end(const char *text);

// The closer that balances the '(' or '{' at `open` (only brackets of its
// own kind count), or null when the text ends first.
const char *balancing_closer(const char *open);
