// The usage text (-h and bad usage) and the version banner (-v, --debug).
#include <cstdio>
#include <string>

#include "driver/driver_state.h"
#include "output/messages.h"
#include "output/output.h"
#include "support/host/host.h"
#include "support/settings.h"

namespace {

// Each entry ends in a newline, and adjacent literals join into one entry. show_usage appends them
// in this order. Switches such as --jobserver-auth, --sync-mutex and --stdin-copy are accepted but
// not listed here.
const char *const usage_lines[] = {
    "Options:\n",
    "  -b, -m                      Ignored for compatibility.\n",
    "  -B, --always-make           Unconditionally make all targets.\n",
    "  -C DIRECTORY, --directory=DIRECTORY\n"
    "                              Change to DIRECTORY before doing "
    "anything.\n",
    "  -d                          Print lots of debugging information.\n",
    "  --debug[=FLAGS]             Print various types of debugging "
    "information.\n",
    "  -e, --environment-overrides\n"
    "                              Environment variables override "
    "makefiles.\n",
    "  --eval=STRING               Evaluate STRING as a makefile statement.\n",
    "  -f FILE, --file=FILE, --makefile=FILE\n"
    "                              Read FILE as a makefile.\n",
    "  --graph[=FILE]              Write the goals' dependency graph (DOT) to\n"
    "                              FILE (default: standard output) and exit.\n",
    "  -h, --help                  Print this message and exit.\n",
    "  -i, --ignore-errors         Ignore errors from recipes.\n",
    "  -I DIRECTORY, --include-dir=DIRECTORY\n"
    "                              Search DIRECTORY for included makefiles.\n",
    "  -j [N], --jobs[=N]          Allow N jobs at once; infinite jobs with "
    "no arg.\n",
    "  -k, --keep-going            Keep going when some targets can't be "
    "made.\n",
    "  -l [N], --load-average[=N], --max-load[=N]\n"
    "                              Don't start multiple jobs unless load is "
    "below N.\n",
    "  -L, --check-symlink-times   Use the latest mtime between symlinks and "
    "target.\n",
    "  -n, --just-print, --dry-run, --recon\n"
    "                              Don't actually run any recipe; just print "
    "them.\n",
    "  -o FILE, --old-file=FILE, --assume-old=FILE\n"
    "                              Consider FILE to be very old and don't "
    "remake it.\n",
    "  -O[TYPE], --output-sync[=TYPE]\n"
    "                              Synchronize output of parallel jobs by "
    "TYPE.\n",
    "  -p, --print-data-base       Print make's internal database.\n",
    "  -q, --question              Run no recipe; exit status says if up to "
    "date.\n",
    "  -r, --no-builtin-rules      Disable the built-in implicit rules.\n",
    "  -R, --no-builtin-variables  Disable the built-in variable settings.\n",
    "  -s, --silent, --quiet       Don't echo recipes.\n",
    "  -S, --no-keep-going, --stop\n"
    "                              Turns off -k.\n",
    "  -t, --touch                 Touch targets instead of remaking them.\n",
    "  --timings=FILE              Record every job's start and end in FILE\n"
    "                              (Chrome trace events).\n",
    "  --trace                     Print tracing information.\n",
    "  -v, --version               Print the version number of make and "
    "exit.\n",
    "  -w, --print-directory       Print the current directory.\n",
    "  --no-print-directory        Turn off -w, even if it was turned on "
    "implicitly.\n",
    "  -W FILE, --what-if=FILE, --new-file=FILE, --assume-new=FILE\n"
    "                              Consider FILE to be infinitely new.\n",
    "  --warn-undefined-variables  Warn when an undefined variable is "
    "referenced.\n",
};

// Usage and version go to the real streams, never into a job's buffer.
void write_out(bool to_error_stream, const std::string &text) {
  // A null first argument writes the text directly rather than through any job. The flag picks the
  // error stream, which show_usage sets only for bad usage.
  output_text(nullptr, to_error_stream, text.data(), text.size());
}

}  // namespace

void show_version() {
  // The banner is written at most once per run, even when -v comes together with -h or with
  // --debug.
  if (driver.version_shown) return;
  driver.version_shown = true;
  // Inside a data-base dump the banner reads as a comment.
  std::string prefix = settings.print_data_base ? "# " : "";
  // Two lines, each carrying the prefix: the version, and the host the program was built for.
  write_out(false, prefix + "ZUV Make " + ZUV_VERSION + "\n" + prefix +
                       "Built for " + host().host_name + "\n");
  fflush(stdout);
}

void show_usage(bool bad) {
  // When -v is also given, the banner comes first; the guard in show_version keeps it from
  // appearing twice.
  if (settings.version) show_version();
  // The whole text is built first and then written in a single call.
  std::string text = std::string("Usage: ") + messages.program_name +
                     " [options] [target] ...\n";
  for (const char *line : usage_lines) text += line;
  // Ends with the host name, as the version banner also does.
  text += std::string("\nThis program built for ") + host().host_name + "\n";
  // Bad usage sends the text to the error stream and -h to standard output; parse_switches then
  // exits with 2 or 0.
  write_out(bad, text);
}
