// Running the program again once one of its makefiles was remade, so that
// the new makefiles are read from the start.
#pragma once
#include <string>
#include <vector>

// At start-up, before anything changes them: the arguments and the
// environment the program was started with.  The vectors are kept, not
// copied (both live as long as the process).
void remember_for_restart(int argc, char **argv, char **environment);

// The arguments of the next run: the original ones, with a makefile read
// from standard input ("-f -", "-f-") given the name of its temporary copy,
// and, when there is such a copy, "-o" joined to its name (so the copy is
// neither read from standard input again nor remade) and the internal
// switch that tells the new run the copy is its own to remove.
std::vector<std::string> restart_arguments(int argc, char **argv,
                                           const char *stdin_copy);

// The environment of the next run: `environment` with MAKELEVEL written
// again as `make_level` and MAKE_RESTARTS as `restarts`, with a '-' in
// front when the "Entering directory" line was already printed (the new
// run must not print it again).  MAKE_RESTARTS is added when missing.
std::vector<std::string> restart_environment(char **environment,
                                             unsigned make_level,
                                             unsigned restarts,
                                             bool directory_announced);

// Removes intermediate files, prints the data base under -p, gives job
// tokens back, goes back to the starting directory and runs the program
// again; this process ends with the new run's exit status.
[[noreturn]] void restart_program();
