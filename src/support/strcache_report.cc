// Statistics of the string cache for the data-base dump.
#include <cstdio>

#include "support/strcache.h"

namespace {

// The buffers other than the current one (the first with room).
struct other_buffers {
  unsigned long walked = 0;
  unsigned long full = 0;
  unsigned long room_total = 0;
  unsigned long room_max = 0;
  unsigned long room_min = 0;
};

// Each buffer of the list adds its room to the total and may raise the maximum or lower the
// minimum; the minimum can only fall when the caller seeded it above zero.
void walk(strcache_buffer *buffer, other_buffers &others) {
  for (; buffer != nullptr; buffer = buffer->next) {
    unsigned long room = buffer->room;
    others.walked += 1;
    others.room_total += room;
    if (room > others.room_max) others.room_max = room;
    if (room < others.room_min) others.room_min = room;
  }
}

// A zero divisor gives 0, as for an empty current buffer or when no lookup was made.
unsigned long ratio(unsigned long a, unsigned long b) {
  return b == 0 ? 0 : a / b;
}

}  // namespace

void strcache_report(const char *prefix) {
  if (strcache.with_room == nullptr && strcache.full == nullptr) {
    std::printf("\n%s No strcache buffers\n", prefix);
    return;
  }
  // Every buffer may have moved to the full list; then there is no current
  // buffer and its line shows zeros.
  strcache_buffer *current = strcache.with_room;
  other_buffers others;
  // No buffer has more room than the current buffer size, which only grows, so this seed can be
  // lowered by every walked buffer.
  others.room_min = strcache.buffer_size;
  // The current buffer is left out of the others; its figures come from its own fields below.
  if (current != nullptr) walk(current->next, others);
  walk(strcache.full, others);
  // The full list is counted again for the number shown in parentheses.
  for (strcache_buffer *b = strcache.full; b != nullptr; b = b->next)
    others.full += 1;
  unsigned long current_used = current != nullptr ? current->used : 0;
  unsigned long current_count = current != nullptr ? current->count : 0;

  std::printf(
      "\n%s strcache buffers: %lu (%lu) / strings = %lu / storage = %lu B / "
      "avg = %lu B\n",
      prefix, others.walked + (current != nullptr ? 1 : 0), others.full,
      strcache.strings_stored, strcache.bytes_stored,
      ratio(strcache.bytes_stored, strcache.strings_stored));
  std::printf(
      "%s current buf: size = %lu B / used = %lu B / count = %lu / "
      "avg = %lu B\n",
      prefix, static_cast<unsigned long>(strcache.buffer_size), current_used,
      current_count, ratio(current_used, current_count));
  if (others.walked > 0) {
    // The other buffers' usage is the totals minus the current buffer's: 20000 bytes stored with
    // 3000 in the current buffer leaves 17000.
    unsigned long other_used = strcache.bytes_stored - current_used;
    unsigned long other_count = strcache.strings_stored - current_count;
    std::printf("%s other used: total = %lu B / count = %lu / avg = %lu B\n",
                prefix, other_used, other_count,
                ratio(other_used, other_count));
    std::printf(
        "%s other free: total = %lu B / max = %lu B / min = %lu B / "
        "avg = %lu B\n",
        prefix, others.room_total, others.room_max, others.room_min,
        ratio(others.room_total, others.walked));
  }
  // Each miss stores exactly one string, so the stored count subtracted from the lookups gives the
  // hits: 1000 lookups and 300 strings make 700 hits, a 70% rate.
  unsigned long long hits = strcache.lookups - strcache.strings_stored;
  std::printf("\n%s strcache performance: lookups = %lu / hit rate = %lu%%\n",
              prefix, strcache.lookups,
              static_cast<unsigned long>(
                  strcache.lookups == 0 ? 0 : hits * 100 / strcache.lookups));
  std::fputs("# hash-table stats:\n# ", stdout);
  hash_table_print_stats(&strcache.table, stdout);
}
