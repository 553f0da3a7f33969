// The one-minute load average of the system, for -l.
#include <cerrno>
#include <cstdlib>

#include "exec/job.h"

bool host_load_average(double *load) {
  double averages[1];
  if (getloadavg(averages, 1) != 1) return false;
  *load = averages[0];
  return true;
}
