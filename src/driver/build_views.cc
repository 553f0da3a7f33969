// Driving --graph and --timings from the switches.
#include "driver/build_views.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver_state.h"
#include "exec/timings.h"
#include "output/messages.h"
#include "support/host/host.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "update/goal_graph.h"

namespace {

// Filled by settle_timings_file and read by open_timings_file and write_graph_if_asked, so
// settling has to happen first.
struct build_views_state {
  // Set only when this command line added a --timings value beyond the inherited ones.
  bool timings_owner = false;
  std::string graph_file;  // full name, or "-" for standard output
};
build_views_state views;

// The last value of a list-valued switch, or null.
const char *last_value(const string_list &list) {
  // The last value wins when a switch is repeated; an empty list gives null.
  return list.count ? list.list[list.count - 1] : nullptr;
}

}  // namespace

void settle_timings_file(unsigned inherited) {
  if (const char *graph = last_value(settings.graph_files))
    views.graph_file = strcmp(graph, "-") == 0 ? "-" : host_full_path(graph);
  const char *name = last_value(settings.timings_files);
  if (!name) return;
  // Example: with 1 inherited value and 2 in the list, 2 > 1, so this run owns the file; with only
  // the inherited value it does not.
  views.timings_owner = settings.timings_files.count > inherited;
  // One full name, so MAKEFLAGS hands sub-makes a name valid anywhere.
  settings.timings_files.list[0] =
      strcache_intern(host_full_path(name).c_str());
  // The chosen full name now sits in slot 0 alone, so every later reader sees exactly one value.
  settings.timings_files.count = 1;
  settings.timings_files.list[1] = nullptr;
}

void open_timings_file() {
  const char *name = last_value(settings.timings_files);
  if (!name) return;
  timings_identity who{messages.program_name, messages.make_level,
                       messages.current_directory.c_str()};
  // The third argument is true only on the first run, not after a restart.
  if (!timings_open(name, views.timings_owner, messages.restart_count == 0,
                    who))
    fatal_with_errno(name);
}

void write_graph_if_asked(const prereq_link *goals) {
  if (views.graph_file.empty()) return;
  bool to_stdout = views.graph_file == "-";
  // "-" writes to standard output, which is never closed here.
  FILE *out = to_stdout ? stdout : fopen(views.graph_file.c_str(), "w");
  if (!out) fatal_with_errno(views.graph_file.c_str());
  write_goal_graph(goals, out);
  if (!to_stdout && fclose(out) != 0)
    fatal_with_errno(views.graph_file.c_str());
  // Writing the graph ends the program through the orderly exit, so no build follows.
  finish_and_exit(0);
}
