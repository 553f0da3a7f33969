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

# seconds DIR COMMAND...: the wall time, in seconds, of one run of COMMAND
# in DIR, its output discarded.
seconds() {
  dir=$1
  shift
  start=$(date +%s.%N)
  (cd "$dir" && "$@" >/dev/null 2>&1)
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.4f", $2 - $1 }'
}

# interleaved_medians RUNS DIR_A DIR_B COMMAND...: runs COMMAND in DIR_A and
# DIR_B in turn, RUNS times each, and prints the median wall time of each
# and their ratio (B / A).  Taking turns spreads the machine's changing load
# over both sides alike; the median ignores the odd run that was held up.
interleaved_medians() {
  runs=$1 dir_a=$2 dir_b=$3
  shift 3
  times_a= times_b=
  while [ "$runs" -gt 0 ]; do
    runs=$((runs - 1))
    times_a="$times_a $(seconds "$dir_a" "$@")"
    times_b="$times_b $(seconds "$dir_b" "$@")"
  done
  echo "$times_a" "|" "$times_b" | awk '
    function median(list, n,   i, j, t) {
      for (i = 2; i <= n; i++)
        for (j = i; j > 1 && list[j - 1] > list[j]; j--) {
          t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
        }
      return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    { side = 0; na = nb = 0
      for (i = 1; i <= NF; i++) {
        if ($i == "|") side = 1
        else if (side) b[++nb] = $i
        else a[++na] = $i
      }
      ma = median(a, na); mb = median(b, nb)
      printf "%.4f %.4f %.2f\n", ma, mb, mb / ma }'
}
