// The decision procedure's working record for one target, and the steps
// that walk its prerequisites.
#pragma once
#include "update/update_internal.h"

struct target_walk {
  // The record being decided (merges followed).
  file *target = nullptr;
  unsigned depth = 0;
  // The target's own time; noexist when it does not exist.
  file_timestamp this_time = timestamp_unknown;
  bool noexist = false;
  bool must_remake = false;
  // Some prerequisite's recipe (or its prerequisites') is still running.
  bool running = false;
  // Some normal prerequisite changed in this run.
  bool deps_changed = false;
  // Combined status of the prerequisites.
  unsigned status_deps = 0;
};

// Brings the prerequisites of the target (and of its also-made files) up
// to date, dropping links that close a loop, and marks each link whose
// prerequisite changed.
void walk_prerequisites(target_walk &w);
// When the target will be remade: its intermediate prerequisites, which
// check_prerequisite only looked through, are made now.
void walk_intermediate_prerequisites(target_walk &w);
// Compares the target's time with its prerequisites' (with the debug lines
// that explain the outcome); sets must_remake and deps_changed.
void compare_prerequisite_times(target_walk &w);
