// Word scanning on blanks, concatenation into one shared buffer, and the
// comparisons used for sorting and case-blind matching.
#include "support/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/char_class.h"
#include "support/memory.h"

join_buffer_state join_buffer;

namespace {

// Makes room for `extra` more bytes after `length`.  The growth is generous
// so that a long run of joins settles on one allocation.
void reserve_for_join(size_t length, size_t extra) {
  if (length + extra <= join_buffer.capacity) return;
  size_t base = join_buffer.capacity == 0 ? 60 : join_buffer.capacity;
  join_buffer.capacity = base * 2 + 2 * extra;
  join_buffer.text =
      static_cast<char *>(xrealloc(join_buffer.text, join_buffer.capacity));
}

}  // namespace

const char *join_texts(int count, ...) {
  va_list texts;
  va_start(texts, count);
  size_t length = 0;
  for (int i = 0; i < count; ++i) {
    const char *text = va_arg(texts, const char *);
    size_t text_length = std::strlen(text);
    reserve_for_join(length, text_length);
    // An empty text on a buffer never grown has nothing to copy (and no
    // storage to copy into).
    if (text_length > 0)
      std::memcpy(join_buffer.text + length, text, text_length);
    length += text_length;
  }
  va_end(texts);
  // A result that fills the buffer exactly leaves no byte for the NUL.
  if (length == join_buffer.capacity) {
    size_t base = join_buffer.capacity == 0 ? 60 : join_buffer.capacity;
    join_buffer.capacity = base * 2;
    join_buffer.text =
        static_cast<char *>(xrealloc(join_buffer.text, join_buffer.capacity));
  }
  join_buffer.text[length] = '\0';
  return join_buffer.text;
}

char *skip_blanks(const char *p) {
  while (is_blank(*p)) ++p;
  return const_cast<char *>(p);
}

char *word_end(const char *p) {
  while (!is_word_end(*p)) ++p;
  return const_cast<char *>(p);
}

char *next_word(const char **cursor, size_t *length) {
  const char *start = skip_blanks(*cursor);
  if (*start == '\0') return nullptr;
  *cursor = word_end(start);
  if (length != nullptr) *length = static_cast<size_t>(*cursor - start);
  return const_cast<char *>(start);
}

char *find_char_in_range(const char *start, const char *end, int c) {
  if (end <= start) return nullptr;
  return static_cast<char *>(const_cast<void *>(
      std::memchr(start, c, static_cast<size_t>(end - start))));
}

void free_chain(void *first) {
  while (first != nullptr) {
    void *next = *static_cast<void **>(first);
    std::free(first);
    first = next;
  }
}

int compare_texts_for_sort(const void *a, const void *b) {
  // strcmp orders by unsigned byte values.
  return std::strcmp(*static_cast<const char *const *>(a),
                     *static_cast<const char *const *>(b));
}

namespace {

// ASCII-only lowering, independent of the locale.
int lower_byte(char c) {
  unsigned u = static_cast<unsigned char>(c);
  return static_cast<int>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
}

}  // namespace

int compare_n_ignoring_case(const char *a, const char *b, size_t n) {
  for (; n > 0; --n, ++a, ++b) {
    int difference = lower_byte(*a) - lower_byte(*b);
    if (difference != 0) return difference;
    if (*a == '\0') break;
  }
  return 0;
}

void print_spaces(unsigned n) {
  while (n-- > 0) std::fputc(' ', stdout);
}
