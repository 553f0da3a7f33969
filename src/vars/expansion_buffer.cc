// The shared expansion buffer: one heap text that grows geometrically and is
// only ever replaced by the fresh-buffer brackets, which restore it.
#include <cstdlib>
#include <cstring>

#include "support/memory.h"
#include "vars/expand.h"

char *expansion_buffer;
size_t expansion_buffer_size;

static constexpr size_t initial_buffer_size = 200;

char *buffer_start() {
  if (!expansion_buffer) {
    expansion_buffer_size = initial_buffer_size;
    expansion_buffer = static_cast<char *>(xmalloc(expansion_buffer_size));
    expansion_buffer[0] = '\0';
  }
  return expansion_buffer;
}

// Makes room for `count` bytes at `o`; returns `o` in the possibly moved
// buffer.  The head-room of 5 bytes and the minimum growth of 100 keep
// reallocations rare for the many small appends.
static char *make_room(char *o, size_t count) {
  size_t offset = static_cast<size_t>(o - expansion_buffer);
  if (offset + count + 5 > expansion_buffer_size) {
    size_t doubled = expansion_buffer_size * 2;
    size_t needed = offset + count + 100;
    expansion_buffer_size = doubled > needed ? doubled : needed;
    expansion_buffer =
        static_cast<char *>(xrealloc(expansion_buffer, expansion_buffer_size));
  }
  return expansion_buffer + offset;
}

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
  *saved = expansion_buffer;
  *saved_size = expansion_buffer_size;
  expansion_buffer = nullptr;
  buffer_start();
}

void buffer_restore(char *saved, size_t saved_size) {
  free(expansion_buffer);
  expansion_buffer = saved;
  expansion_buffer_size = saved_size;
}

char *buffer_take_and_restore(char *saved, size_t saved_size) {
  char *filled = expansion_buffer;
  expansion_buffer = saved;
  expansion_buffer_size = saved_size;
  return filled;
}
