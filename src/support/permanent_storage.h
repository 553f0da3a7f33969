// Storage for records that live until the program ends (file records,
// recipes, the names of listed directories).  They are carved one after the
// other from large zeroed blocks: a record costs its own size and nothing
// more, where the system allocator adds a header and rounds every request
// up, which for the many small records of a large tree is a third of their
// memory.  Nothing carved here is ever freed.
#pragma once
#include <cstddef>

// `size` zeroed bytes aligned for any record of pointers and 64-bit numbers.
void *permanent_alloc(size_t size);
// A permanent NUL-terminated copy of the first `length` bytes of `text`.
const char *permanent_text(const char *text, size_t length);

// Typed form: a zeroed record of type T.
template <typename T>
T *permanent_record() {
  return static_cast<T *>(permanent_alloc(sizeof(T)));
}
