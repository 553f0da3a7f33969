# Helpers shared by the client test scripts (sourced, never run alone).
#
# Each script takes the program under test as its only argument, works in a
# temporary directory of its own (removed at the end) and prints one line
# per check.  It ends with status 0 when every check passed, 1 when one
# failed, and 77 (reported by CTest as skipped) when a tool it needs is
# missing.  Inside the tests the program is the only make there is: a
# symbolic link named "make" to it comes first on PATH.
set -u

[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$program" ] || { echo "$0: $program is not a program" >&2; exit 2; }
client_name=$(basename "$0" _test.sh)
failed=0

work=$(mktemp -d "${TMPDIR:-/tmp}/zuvclient-$client_name.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$program" "$work/bin/make"
export PATH="$work/bin:$PATH"
# Any other make on PATH must never run in place of the program.
if [ "$(command -v make)" != "$work/bin/make" ]; then
  echo "$0: 'make' does not resolve to the program under test" >&2
  exit 2
fi
# Nothing from an enclosing make may reach the tools.
unset MAKEFLAGS MFLAGS MAKELEVEL ZUVMAKEFLAGS MAKEFILES
export LC_ALL=C

# skip_unless TOOL...: ends the test as skipped when a tool is missing.
skip_unless() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP $client_name: '$tool' is not installed (./test.sh installs it)"
      exit 77
    fi
  done
}

# check DESCRIPTION COMMAND...: runs the command, prints ok or FAIL.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failed=1
  fi
}

# step DESCRIPTION LOG COMMAND...: a build step whose output goes to LOG;
# on failure the end of the log is shown and the test stops.
step() {
  local what=$1 log=$2
  shift 2
  if "$@" >"$log" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what (status $?); the end of $log:"
    tail -n 25 "$log" | sed 's/^/     | /'
    failed=1
    finish
  fi
}

# same WHAT ACTUAL EXPECTED: a check that shows the difference when it fails.
same() {
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "     expected: $3"
    echo "     actual:   $2"
    failed=1
  fi
}

finish() {
  if [ "$failed" -eq 0 ]; then
    echo "$client_name: all passed"
    exit 0
  fi
  echo "$client_name: FAILED"
  exit 1
}
