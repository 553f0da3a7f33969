#!/bin/sh
# Times the reading of a large generated makefile: simple, recursive and
# conditional assignments, appends (to many variables and to one long
# list), computed names, substitution references, conditionals, define
# blocks and two included makefiles, then one trivial goal.  Each size runs
# twice and the better time is shown; with linear behaviour a makefile
# twice as large takes about twice as long.
#
# Usage: bench/read_bench.sh [PROGRAM] [BLOCKS]
#   PROGRAM  the zuvmake binary (default: build/release/zuvmake)
#   BLOCKS   the smaller number of generated blocks (default: 10000); each
#            block is about a dozen lines and as many expansions
set -eu

. "$(dirname "$0")/bench_common.sh"
bench_start "$@"
blocks=${2:-10000}

# One makefile of n blocks in directory $1, with the included files beside
# it.  Every value stays short, so the work per block is constant except
# for the one list that grows by a word per block.
generate() {
  dir=$1 n=$2
  mkdir -p "$dir"
  awk -v n="$n" -v dir="$dir" 'BEGIN {
    print "base := base"
    print "pfx := s_"
    print "include inc1.mk"
    for (i = 1; i <= n; i++) {
      printf "s_%d := v_%d $(base)\n", i, i
      printf "r_%d = $(s_%d) $(inc_%d)\n", i, i, i % 100
      printf "n_%d := $($(pfx)%d)\n", i, i
      printf "c_%d ?= cond\n", i
      printf "a_%d = one\n", i
      printf "a_%d += two $(s_%d)\n", i, i
      printf "x_%d := $(r_%d) $(a_%d) $(s_%d:v_%%=w_%%)\n", i, i, i, i
      printf "ifeq ($(s_%d),v_%d base)\n", i, i
      printf "ok_%d := yes\nelse\nok_%d := no\nendif\n", i, i
      printf "ifdef r_%d\nobjs += o_%d\nendif\n", i, i
      if (i % 10 == 0)
        printf "define d_%d\nline $(s_%d)\n  second line\nendef\n", i, i
      if (i == int(n / 2)) print "include inc2.mk"
    }
    print "$(info $(words $(objs)) $(x_1) $(n_" n ") $(ok_" n "))"
    print "all:"
    for (i = 0; i < 100; i++)
      printf "inc_%d := from inc1 %d\n", i, i > dir "/inc1.mk"
    for (i = 1; i <= n / 10; i++)
      printf "late_%d = $(x_%d)\n", i, i > dir "/inc2.mk"
  }' >"$dir/Makefile"
}

seconds() {
  best=
  for run in 1 2; do
    start=$(date +%s.%N)
    (cd "$1" && "$program" >/dev/null 2>&1) || true
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{ t = $2 - $1
      if ($3 != "" && $3 < t) t = $3; printf "%.3f", t }')
  done
  echo "$best"
}

printf '%8s %9s %10s %9s\n' blocks lines bytes seconds
for n in "$blocks" $((blocks * 2)); do
  generate "$work/$n" "$n"
  lines=$(cat "$work/$n"/*.mk "$work/$n/Makefile" | wc -l)
  bytes=$(cat "$work/$n"/*.mk "$work/$n/Makefile" | wc -c)
  printf '%8d %9d %10d %9s\n' "$n" "$lines" "$bytes" "$(seconds "$work/$n")"
done
