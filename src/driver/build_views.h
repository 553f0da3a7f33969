// The two views of a build beyond the usual switches: --graph (the goals'
// prerequisite graph) and --timings (every job's start and end).
#pragma once

struct prereq_link;

// Right after the command line is decoded: the --timings file becomes a
// full name (sub-makes may run elsewhere) and one value; this invocation
// owns the file when its own command line named it, not MAKEFLAGS.
// `inherited` is the count of values that came from the environment.
void settle_timings_file(unsigned inherited);
// Once the working directory is final: starts recording (fatal when the
// file cannot be opened).
void open_timings_file();
// --graph given: writes the graph of `goals` and ends the program.
void write_graph_if_asked(const prereq_link *goals);
