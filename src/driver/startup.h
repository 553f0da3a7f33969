#pragma once

// Runs the whole program: start-up, reading, updating, exit.  Returns only
// through finish_and_exit in practice.
int run_make(int argc, char **argv, char **environment);
