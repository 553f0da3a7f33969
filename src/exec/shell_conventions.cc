// The shell rules of each host, as data.
#include "exec/command_line.h"
#include "support/host/host.h"

const shell_conventions &windows_shell_conventions() {
  static const shell_conventions conventions = {&windows_conventions(),
                                                /*posix_shell_only=*/false};
  return conventions;
}

const shell_conventions &posix_shell_conventions() {
  static const shell_conventions conventions = {&posix_conventions(),
                                                /*posix_shell_only=*/true};
  return conventions;
}
