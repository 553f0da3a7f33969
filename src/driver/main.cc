// The program's entry: everything happens in run_make.
#include "driver/startup.h"

extern char **environ;

int main(int argc, char **argv) { return run_make(argc, argv, environ); }
