// Naming and creating temporary batch files.  The counter is shared by the
// whole run so that names are not tried twice; it wraps once at 65535 and
// gives up after a second wrap.
#include "exec/temp_batch_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "output/messages.h"
#include "support/host/host.h"
#include "support/memory.h"

namespace {

constexpr size_t longest_path = 1024;

struct batch_name_state {
  unsigned counter = 0;
  unsigned wraps = 0;
};

batch_name_state batch_names;

// The next counter value; false once the counter has wrapped twice.
bool next_counter() {
  if (++batch_names.counter > 0xFFFF) {
    if (++batch_names.wraps > 1) return false;
    batch_names.counter = 1;
  }
  return true;
}

std::string with_separator(std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/')
    directory += host().backslash_separates ? '\\' : '/';
  return directory;
}

// System texts may end in a line break; the message adds its own ending.
std::string without_line_end(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace

char *make_temp_batch_file(const char *base, bool posix, FILE **stream) {
  const char *extension = posix ? "sh" : "bat";
  std::string directory = host_temporary_directory();
  if (directory.size() > longest_path) directory.clear();
  bool in_current_directory = directory.empty();
  std::string failure;
  while (directory.size() + strlen(base) + strlen(extension) + 10 <
             longest_path &&
         next_counter()) {
    char name[64];
    snprintf(name, sizeof name, "%s-%x.%s", base, batch_names.counter,
             extension);
    std::string path = with_separator(directory) + name;
    create_outcome outcome = create_new_file(path.c_str(), stream, &failure);
    if (outcome == create_made) {
      if (posix)
        for (char &c : path)
          if (c == '\\') c = '/';
      return xstrdup(path.c_str());
    }
    if (outcome == create_exists) continue;
    if (in_current_directory) break;
    directory.clear();
    in_current_directory = true;
  }
  *stream = nullptr;
  failure = without_line_end(failure);
  fatal(nullptr, "%s",
        failure.empty() ? "Cannot create a temporary file" : failure.c_str());
}
