// The files the driver itself puts into the database: command-line goals,
// the default goal, .DEFAULT, the makefile read from standard input, and
// the -o and -W files.
#pragma once

#include "graph/file.h"
#include "support/settings.h"

// Enters each goal name (interned, in order) and marks its record
// command_line_target; returns the goal list, one link per name.
prereq_link *enter_command_line_goals(const string_list *names);

// The goals to update: `command_line_goals` when there are any, else the
// default goal from .DEFAULT_GOAL.  Stops with ".DEFAULT_GOAL contains more
// than one target", or, when there is no goal at all, with "No targets
// specified and no makefile found" (no makefile was read) or "No targets".
prereq_link *choose_goal_list(prereq_link *command_line_goals,
                              bool any_makefile_read);
// Only the .DEFAULT_GOAL part of choose_goal_list: null when it names none.
prereq_link *default_goal_list();

// Enters .DEFAULT and remembers it as files.default_file.
file *enter_default_file();
// Enters a file that must never be remade (the copy of a makefile read from
// standard input): updated, finished, successfully.
file *enter_finished_file(const char *name);
// -o: each file counts as very old and already updated.
void mark_old_files(const string_list *names);
// -W: each file counts as newer than any other.
void mark_new_files(const string_list *names);
