// The registry of descriptors passed to sub-makes only.
#include "exec/recursive_fds.h"

#include <algorithm>

#include "exec/process.h"

namespace {

std::vector<int> registered;

}  // namespace

void add_recursive_fd(int fd) {
  // A negative descriptor is ignored: nothing is marked close-on-exec and nothing is listed.
  if (fd < 0) return;
  process_no_inherit(fd);
  // Each descriptor is listed once however often it is added, so one remove_recursive_fd call
  // drops it; close-on-exec is still set on every add.
  if (std::find(registered.begin(), registered.end(), fd) == registered.end())
    registered.push_back(fd);
}

void remove_recursive_fd(int fd) {
  registered.erase(std::remove(registered.begin(), registered.end(), fd),
                   registered.end());
}

const std::vector<int> &recursive_fds() { return registered; }
