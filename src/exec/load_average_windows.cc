// Windows has no load average; the estimate rests on recent job starts.
#include "exec/job.h"

bool host_load_average(double *load) {
  *load = 0.0;
  return true;
}
