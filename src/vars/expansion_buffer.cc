// The shared expansion buffer: one heap text that grows geometrically and is
// only ever replaced by the fresh-buffer brackets, which restore it.
#include <cstdlib>
#include <cstring>

#include "support/memory.h"
#include "vars/expand.h"

namespace {

constexpr size_t initial_buffer_size = 200;

}  // namespace

char *buffer_start() {
  if (!expansion.buffer) {
    expansion.buffer_size = initial_buffer_size;
    expansion.buffer = static_cast<char *>(xmalloc(expansion.buffer_size));
    expansion.buffer[0] = '\0';
  }
  return expansion.buffer;
}

namespace {

// Makes room for `count` bytes at `o`; returns `o` in the possibly moved
// buffer.  The head-room of 5 bytes and the minimum growth of 100 keep
// reallocations rare for the many small appends.
char *make_room(char *o, size_t count) {
  size_t offset = static_cast<size_t>(o - expansion.buffer);
  if (offset + count + 5 > expansion.buffer_size) {
    size_t doubled = expansion.buffer_size * 2;
    size_t needed = offset + count + 100;
    expansion.buffer_size = doubled > needed ? doubled : needed;
    expansion.buffer =
        static_cast<char *>(xrealloc(expansion.buffer, expansion.buffer_size));
  }
  return expansion.buffer + offset;
}

}  // namespace

char *buffer_append(char *o, const char *bytes, size_t count) {
  o = make_room(o, count);
  memcpy(o, bytes, count);
  return o + count;
}

char *buffer_terminate(char *o) {
  o = make_room(o, 1);
  *o = '\0';
  return o;
}

void buffer_install_fresh(char **saved, size_t *saved_size) {
  *saved = expansion.buffer;
  *saved_size = expansion.buffer_size;
  expansion.buffer = nullptr;
  buffer_start();
}

void buffer_restore(char *saved, size_t saved_size) {
  free(expansion.buffer);
  expansion.buffer = saved;
  expansion.buffer_size = saved_size;
}

char *buffer_take_and_restore(char *saved, size_t saved_size) {
  char *filled = expansion.buffer;
  expansion.buffer = saved;
  expansion.buffer_size = saved_size;
  return filled;
}
