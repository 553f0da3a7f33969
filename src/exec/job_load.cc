// The -l test: a further job waits while the system's load, corrected for
// the jobs started too recently to show in it, reaches the limit.
#include <cerrno>
#include <ctime>

#include "exec/job.h"
#include "exec/process.h"
#include "output/debug_print.h"
#include "output/messages.h"
#include "support/settings.h"

namespace {

// The load query failed: said once for each distinct reason.
void report_load_failure(int reason) {
  if (reason == jobs.last_load_error) return;
  jobs.last_load_error = reason;
  if (reason == 0) {
    error(nullptr, "cannot enforce load limits on this operating system");
  } else {
    errno = reason;
    error_with_errno("cannot enforce load limit: ", "getloadavg");
  }
}

}  // namespace

double estimated_load(double load, int64_t now) {
  if (now > jobs.recent_second) {
    jobs.carried_weight =
        jobs.recent_second == now - 1 ? 0.25 * jobs.recent_job_starts : 0;
    jobs.recent_job_starts = 0;
    jobs.recent_second = now;
  }
  return load + 0.25 * (jobs.recent_job_starts + jobs.carried_weight);
}

bool load_is_too_high() {
  if (process_table_count() >= process_table_limit()) return true;
  if (settings.max_load < 0) return false;
  double load = 0;
  errno = 0;
  if (!host_load_average(&load)) {
    report_load_failure(errno);
    load = 0;
  }
  double estimate = estimated_load(load, static_cast<int64_t>(time(nullptr)));
  debug_print(debug_jobs, 0,
              "Estimated system load = %f (actual = %f) (max requested = %f)\n",
              estimate, load, settings.max_load);
  return estimate >= settings.max_load;
}
