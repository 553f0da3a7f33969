// Modification times as one unsigned number: the reserved low values keep
// their special meanings, and an existing file's time is offset past them so
// that plain unsigned comparison orders everything correctly.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "graph/file.h"
#include "output/messages.h"
#include "support/host/file_time.h"
#include "support/host/host.h"

namespace {

// The largest seconds value an existing file can have.  Whole-second hosts
// keep the 32-bit range of their file times: only the low 32 bits of the
// seconds count, and the top three values are reserved.
constexpr uint64_t last_whole_second = 4294967292u;
constexpr uint64_t last_second = (timestamp_newest - timestamp_first_existing -
                                  (timestamp_ticks_per_second - 1)) /
                                     timestamp_ticks_per_second -
                                 1;

}  // namespace

file_timestamp timestamp_from_seconds(const char *name, int64_t seconds,
                                      long nanoseconds) {
  return timestamp_from_seconds_on(host(), name, seconds, nanoseconds);
}

file_timestamp timestamp_from_seconds_on(const host_conventions &conventions,
                                         const char *name, int64_t seconds,
                                         long nanoseconds) {
  const bool whole = conventions.one_second_times;
  if (whole) {
    seconds = static_cast<int64_t>(static_cast<uint32_t>(seconds));
    nanoseconds = 0;
  }
  if (seconds < 0) return timestamp_first_existing;
  uint64_t limit = whole ? last_whole_second : last_second;
  if (static_cast<uint64_t>(seconds) > limit) {
    char text[timestamp_text_size];
    error(nullptr, "%s: Timestamp out of range; substituting %s",
          name ? name : "Current time",
          format_timestamp(text, timestamp_newest));
    return timestamp_newest;
  }
  if (nanoseconds < 0 ||
      nanoseconds >= static_cast<long>(timestamp_ticks_per_second))
    nanoseconds = 0;
  return static_cast<uint64_t>(seconds) * timestamp_ticks_per_second +
         static_cast<uint64_t>(nanoseconds) + timestamp_first_existing;
}

file_timestamp timestamp_now(long *resolution_ns) {
  using namespace std::chrono;
  auto since_epoch = system_clock::now().time_since_epoch();
  int64_t seconds = duration_cast<std::chrono::seconds>(since_epoch).count();
  long nanoseconds = static_cast<long>(
      duration_cast<std::chrono::nanoseconds>(since_epoch).count() -
      seconds * static_cast<int64_t>(timestamp_ticks_per_second));
  if (resolution_ns)
    *resolution_ns = host().one_second_times
                         ? static_cast<long>(timestamp_ticks_per_second)
                         : 1;
  return timestamp_from_seconds(nullptr, seconds, nanoseconds);
}

int64_t timestamp_seconds(file_timestamp value) {
  if (value < timestamp_first_existing) return 0;
  // The newest possible time reads as the last representable second.
  if (value == timestamp_newest)
    return static_cast<int64_t>(host().one_second_times ? last_whole_second
                                                        : last_second + 1);
  return static_cast<int64_t>((value - timestamp_first_existing) /
                              timestamp_ticks_per_second);
}

long timestamp_nanoseconds(file_timestamp value) {
  if (value < timestamp_first_existing || value == timestamp_newest) return 0;
  return static_cast<long>((value - timestamp_first_existing) %
                           timestamp_ticks_per_second);
}

// Printed times keep the whole-second form on every host.
char *format_timestamp(char *buffer, file_timestamp value) {
  int64_t seconds = timestamp_seconds(value);
  time_t t = static_cast<time_t>(seconds);
  const struct tm *local = std::localtime(&t);
  if (local)
    snprintf(buffer, timestamp_text_size, "%04d-%02d-%02d %02d:%02d:%02d",
             local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
             local->tm_hour, local->tm_min, local->tm_sec);
  else
    snprintf(buffer, timestamp_text_size, "%" PRIu64,
             static_cast<uint64_t>(seconds));
  return buffer;
}

file_timestamp stat_mtime(const char *name) {
  int64_t seconds = 0;
  long nanoseconds = 0;
  switch (read_file_time(name, &seconds, &nanoseconds)) {
    case file_time_found:
      return timestamp_from_seconds(name, seconds, nanoseconds);
    case file_time_failed:
      error_with_errno("stat: ", name);
      return timestamp_missing;
    case file_time_missing:
      break;
  }
  return timestamp_missing;
}
