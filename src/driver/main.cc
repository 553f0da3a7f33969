// The program's entry: everything happens in run_make.
#include "driver/startup.h"

// The environment comes as main's third argument, which both the C library
// here and the Windows runtime provide (the Windows one has no `environ`).
int main(int argc, char **argv, char **envp) {
  return run_make(argc, argv, envp);
}
