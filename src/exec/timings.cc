// Writing the --timings events.
#include "exec/timings.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "exec/job.h"
#include "graph/file.h"
#include "support/host/append_file.h"
#include "support/host/host.h"

// Every function here shares this state: a negative descriptor means timings are off or a write
// failed, and each writer checks it first, so calls before timings_open or after timings_close
// write nothing.
timings_state timings;

namespace {

// Microseconds on a clock that every process of the machine shares, so the
// events of sub-makes line up with those of their parents.
int64_t now_microseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// Length of the valid UTF-8 sequence at `s` (1 to 4), 0 when it is not one
// (overlong forms and surrogates included, which JSON readers reject).
size_t utf8_sequence_length(const unsigned char *s) {
  unsigned char lead = s[0];
  size_t length = 0;
  // These are the bounds for the second byte, narrowed for E0 (overlong forms), ED (surrogates),
  // F0 (overlong forms) and F4 (values above U+10FFFF).
  unsigned char low = 0x80, high = 0xBF;  // the allowed second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // E2 82 AC passes: its length is 3, 82 lies within 80..BF, and AC is a continuation byte. A NUL
  // that ends the text early fails these tests, so nothing past it is read.
  if (s[1] < low || s[1] > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return length;
}

void append_escape(std::string &out, unsigned char byte) {
  char buffer[8];
  snprintf(buffer, sizeof buffer, "\\u%04x", byte);
  out += buffer;
}

void append_line(const std::string &line) {
  if (timings.descriptor < 0) return;
  // A failed write must not stop the build; the record is only lost.
  if (!host_append(timings.descriptor, line.data(), line.size())) {
    // Closing at the first failure turns every later append into a no-op.
    host_close_append(timings.descriptor);
    timings.descriptor = -1;
  }
}

// This metadata event pairs timings.pid with the label built in timings_open.
std::string process_name_event() {
  return "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":" +
         std::to_string(timings.pid) + ",\"tid\":0,\"args\":{\"name\":" +
         json_quote(timings.process_label.c_str()) + "}}";
}

std::string recipe_text(const child *c) {
  std::string text;
  for (unsigned i = 0; i < c->line_count; ++i) {
    const char *line = c->expanded_lines[i];
    // Null and empty lines are skipped, so the joined text has no blank lines.
    if (!line || !*line) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// A lane is the event's tid, and it counts as taken only by another child whose timing_start is
// set.
bool lane_in_use(unsigned lane, const child *c) {
  for (const child *other = jobs.child_chain; other; other = other->next)
    if (other != c && other->timing_start && other->timing_lane == lane)
      return true;
  return false;
}

}  // namespace

std::string json_quote(const char *text) {
  std::string out = "\"";
  auto *s = reinterpret_cast<const unsigned char *>(text);
  while (*s) {
    unsigned char byte = *s;
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      append_escape(out, byte);
    } else if (byte >= 0x80) {
      size_t length = utf8_sequence_length(s);
      if (length == 0) {
        // Read as Latin-1: the byte survives as a character of its own.
        append_escape(out, byte);
      } else {
        out.append(reinterpret_cast<const char *>(s), length);
        s += length;
        continue;
      }
    } else {
      out += static_cast<char>(byte);
    }
    ++s;
  }
  return out + "\"";
}

bool timings_open(const char *name, bool owner, bool truncate,
                  const timings_identity &who) {
  timings.reset();
  // Only an owner asked to truncate empties the file; every other opener appends to what is
  // already there.
  int descriptor = host_open_append(name, owner && truncate);
  if (descriptor < 0) return false;
  timings.descriptor = descriptor;
  timings.owner = owner;
  timings.pid = host_process_id();
  timings.make_level = who.make_level;
  timings.directory = who.directory;
  timings.process_label = std::string(who.program_name);
  if (who.make_level > 0)
    timings.process_label += "[" + std::to_string(who.make_level) + "]";
  timings.process_label += std::string(" in ") + who.directory;
  // The owner opens the JSON array. Every event ends in ",\n", so the array is closed without a
  // trailing comma only because the owner's closing event is written last.
  if (owner && truncate) append_line("[\n");
  // The owner names itself in its closing line.
  if (!owner) append_line(process_name_event() + ",\n");
  return true;
}

void timings_close() {
  if (timings.descriptor < 0) return;
  if (timings.owner) append_line(process_name_event() + "]\n");
  host_close_append(timings.descriptor);
  timings.descriptor = -1;
}

void timings_job_started(child *c) {
  if (timings.descriptor < 0) return;
  // A nonzero timing_start marks the child as timed: timings_job_ended skips children without one,
  // and lane_in_use counts only timed children.
  c->timing_start = now_microseconds();
  unsigned lane = 0;
  while (lane_in_use(lane, c)) ++lane;
  c->timing_lane = lane;
}

void timings_job_ended(const child *c) {
  if (timings.descriptor < 0 || !c->timing_start) return;
  int64_t end = now_microseconds();
  // A complete event ("ph":"X") holds the start and duration in microseconds, the lane as tid, and
  // the failure state read from the file's update_result.
  std::string line =
      "{\"name\":" + json_quote(c->file->name) +
      ",\"cat\":\"job\",\"ph\":\"X\",\"ts\":" +
      std::to_string(c->timing_start) +
      ",\"dur\":" + std::to_string(end - c->timing_start) +
      ",\"pid\":" + std::to_string(timings.pid) +
      ",\"tid\":" + std::to_string(c->timing_lane) +
      ",\"args\":{\"target\":" + json_quote(c->file->name) +
      ",\"recipe\":" + json_quote(recipe_text(c).c_str()) + ",\"status\":\"" +
      (c->file->update_result == result_failed ? "failed" : "ok") +
      "\",\"exit\":" + std::to_string(c->timing_exit_code) +
      ",\"signal\":" + std::to_string(c->timing_signal) +
      ",\"make_level\":" + std::to_string(timings.make_level) +
      ",\"directory\":" + json_quote(timings.directory.c_str()) + "}},\n";
  append_line(line);
}
