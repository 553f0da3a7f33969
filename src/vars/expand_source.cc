// Copies of expanded text, the pieces of them being expanded, and the
// closers of their brackets.
#include "vars/expand_source.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/memory.h"
#include "vars/expand.h"

namespace {

constexpr size_t no_closer = SIZE_MAX;

bool inside(const expansion_source *source, const char *p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  return at >= reinterpret_cast<uintptr_t>(source->text) &&
         at <= reinterpret_cast<uintptr_t>(source->end);
}

char closer_for(char open) { return open == '(' ? ')' : '}'; }

// Counts brackets from `open` to its closer or the NUL; `read` gets the
// number of bytes read.
const char *count_to_closer(const char *open, size_t *read) {
  const char close = closer_for(*open);
  long depth = 0;
  const char *p = open + 1;
  for (; *p; ++p) {
    if (*p == *open) {
      ++depth;
    } else if (*p == close && --depth < 0) {
      break;
    }
  }
  *read = static_cast<size_t>(p - open);
  return *p ? p : nullptr;
}

// One pass over the whole copy, with the characters the piece ends cover
// put back for its duration.
void find_all_closers(expansion_source *source) {
  for (auto cut = source->cuts.rbegin(); cut != source->cuts.rend(); ++cut)
    *cut->first = cut->second;
  source->closers.assign(source->length, no_closer);
  std::vector<size_t> parens, braces;
  for (size_t i = 0; i < source->length; ++i) {
    const char c = source->text[i];
    if (c == '(') {
      parens.push_back(i);
    } else if (c == '{') {
      braces.push_back(i);
    } else if (c == ')' && !parens.empty()) {
      source->closers[parens.back()] = i;
      parens.pop_back();
    } else if (c == '}' && !braces.empty()) {
      source->closers[braces.back()] = i;
      braces.pop_back();
    }
  }
  for (const auto &cut : source->cuts) *cut.first = '\0';
}

}  // namespace

expansion_text::expansion_text(const char *text, long length) {
  expansion_source *current = expansion.source;
  if (current && inside(current, text) &&
      (length < 0 || inside(current, text + length))) {
    // Pieces nest: this one ends at or before the NUL of the one it is in.
    piece_of_ = current;
    saved_end_ = current->end;
    char *end = const_cast<char *>(text) +
                (length < 0 ? strlen(text) : static_cast<size_t>(length));
    current->cuts.emplace_back(end, *end);
    *end = '\0';
    current->end = end;
    start_ = text;
    return;
  }
  own_.length = length < 0 ? strlen(text) : static_cast<size_t>(length);
  own_.text = xstrndup(text, own_.length);
  own_.end = own_.text + own_.length;
  own_.outer = current;
  expansion.source = &own_;
  start_ = own_.text;
}

expansion_text::~expansion_text() {
  if (piece_of_) {
    *piece_of_->cuts.back().first = piece_of_->cuts.back().second;
    piece_of_->cuts.pop_back();
    piece_of_->end = saved_end_;
    return;
  }
  expansion.source = own_.outer;
  free(own_.text);
}

bool source_cuts::possible(const char *begin, const char *end) {
  source_ = expansion.source;
  return source_ && inside(source_, begin) && inside(source_, end);
}

void source_cuts::cut(char *start, char *end) {
  source_->cuts.emplace_back(end, *end);
  source_->pieces.emplace_back(start, end);
  *end = '\0';
  ++count_;
}

source_cuts::~source_cuts() {
  for (; count_ > 0; --count_) {
    *source_->cuts.back().first = source_->cuts.back().second;
    source_->cuts.pop_back();
    source_->pieces.pop_back();
  }
}

const char *piece_end(const char *text) {
  // The pieces of the call in progress are the last ones.
  const expansion_source *source = expansion.source;
  if (source && inside(source, text)) {
    const auto &pieces = source->pieces;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
      if (piece->first == text) return piece->second;
  }
  return text + strlen(text);
}

const char *balancing_closer(const char *open) {
  expansion_source *source = expansion.source;
  size_t read;
  if (!source || !inside(source, open)) return count_to_closer(open, &read);
  if (source->closers.empty()) {
    if (source->scanned <= source->length) {
      const char *closer = count_to_closer(open, &read);
      source->scanned += read;
      return closer;
    }
    find_all_closers(source);
  }
  const size_t at = source->closers[static_cast<size_t>(open - source->text)];
  // A closer past the end of the piece is not part of it.
  if (at == no_closer || source->text + at >= source->end) return nullptr;
  return source->text + at;
}
