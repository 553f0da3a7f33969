#!/bin/sh
# Times the built-in functions on large generated workloads: foreach, call
# inside foreach, filter and filter-out with many plain patterns, sort, and
# patsubst.  Each workload runs at two sizes; with linear behaviour the
# second time is about twice the first.
#
# Usage: bench/functions_bench.sh [PROGRAM] [WORDS]
#   PROGRAM  the zuvmake binary (default: build/release/zuvmake)
#   WORDS    the smaller list size (default: 20000)
set -eu

. "$(dirname "$0")/bench_common.sh"
bench_start "$@"
words=${2:-20000}

# A makefile defining `list` (n words w1..wn) and `half` (every second one)
# followed by one workload; the result is only counted, so output is small.
generate() {
  n=$1 workload=$2
  awk -v n="$n" 'BEGIN {
    printf "list :="
    for (i = 1; i <= n; i++) printf " w%d", i
    printf "\nhalf :="
    for (i = 1; i <= n; i += 2) printf " w%d", i
    printf "\n"
  }'
  cat <<MAKEFILE
f = <\$(1)>
g = \$(call f,\$(1))\$(2)
$workload
MAKEFILE
}

workloads='foreach|x := $(foreach w,$(list),$(w).o)
call|x := $(foreach w,$(list),$(call g,$(w),y))
filter|x := $(filter $(half),$(list))
filter-out|x := $(filter-out $(half),$(list))
filter-pattern|x := $(filter %1 %3 %5 w1%,$(list))
sort|x := $(sort $(list) $(half))
patsubst|x := $(patsubst w%,%.c,$(list))
words|x := $(words $(list)) $(lastword $(list))'

seconds() {
  start=$(date +%s.%N)
  "$program" -f "$1" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}

printf '%-16s %10s %10s %10s %10s\n' workload words seconds "2x words" seconds
echo "$workloads" | while IFS='|' read -r name text; do
  small=$work/$name-small.mk
  large=$work/$name-large.mk
  generate "$words" "$text" >"$small"
  generate $((words * 2)) "$text" >"$large"
  printf '%-16s %10d %10s %10d %10s\n' "$name" "$words" "$(seconds "$small")" \
    $((words * 2)) "$(seconds "$large")"
done
