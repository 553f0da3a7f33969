# Shared by the shell benchmarks, which source it after `set -eu`.

# bench_start [PROGRAM]: sets $program to the absolute path of the binary
# under test (build/release/zuvmake unless given) and $work to a scratch
# directory removed at exit.
bench_start() {
  program=${1:-build/release/zuvmake}
  case $program in /*) ;; *) program=$(pwd)/$program ;; esac
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# instructions DIR COMMAND...: the instructions one run of COMMAND in DIR
# executes, counted by callgrind (they do not depend on the machine's load).
instructions() {
  dir=$1
  shift
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
     "$@" 2>&1 >/dev/null) | awk '/refs:/ { gsub(",", "", $NF); print $NF }'
}

# best_seconds RUNS DIR COMMAND...: the best wall time, in seconds, of RUNS
# runs of COMMAND in DIR, its output discarded.
best_seconds() {
  runs=$1 dir=$2
  shift 2
  best=
  while [ "$runs" -gt 0 ]; do
    runs=$((runs - 1))
    start=$(date +%s.%N)
    (cd "$dir" && "$@" >/dev/null 2>&1)
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{ t = $2 - $1
      if ($3 != "" && $3 < t) t = $3; printf "%.3f", t }')
  done
  echo "$best"
}
