// --graph: the goals' prerequisite graph as Graphviz DOT text.
#pragma once
#include <cstdio>

#include "graph/file.h"

// Writes the graph of everything the goals of `goal_list` depend on, after
// implicit rule search has given every file without a recipe its rule (as
// updating would), without running anything.  Edges point from a target to
// its prerequisites; order-only ones are dashed; phony targets are grey
// boxes.  Nodes are numbered, so any file name is safe in the text.
void write_goal_graph(const prereq_link *goal_list, FILE *out);
