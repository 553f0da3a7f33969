#!/bin/sh
# Times two reading shapes that must cost time in proportion to their size:
#   names   one rule line naming N targets
#   nested  a recipe line of N nested references: «$(», «$(strip » and «${»
#           in turn (deep nesting ends in the located "nested too deeply"
#           stop; the time to reach it is what is measured)
#   if, foreach, or, and, call
#           a recipe line of N nested calls of that function, the call in
#           the argument expanded last («$(if x,$(if x,...))»); the first
#           three take their arguments unexpanded
# For each N the better of two runs is shown with the time per 100 000; with
# linear behaviour that figure stays about the same as N grows.
#
# Usage: bench/shapes_bench.sh [PROGRAM] [SIZES...]
#   PROGRAM  the zuvmake binary (default: build/release/zuvmake)
#   SIZES    default: 100000 200000 500000 1000000
set -eu

. "$(dirname "$0")/bench_common.sh"
bench_start "$@"
[ $# -gt 0 ] && shift
sizes=${*:-100000 200000 500000 1000000}

generate() {
  shape=$1 n=$2
  case $shape in
    names)
      awk -v n="$n" 'BEGIN {
        for (i = 1; i <= n; i++) printf "t%d ", i
        print ": ; @:"
      }' ;;
    nested)
      awk -v n="$n" 'BEGIN {
        printf "all:\n\t@echo "
        for (i = 0; i < n; i++) {
          k = i % 3
          printf "%s", (k == 0 ? "$(" : (k == 1 ? "$(strip " : "${"))
        }
        printf "x"
        for (i = n - 1; i >= 0; i--) printf "%s", (i % 3 == 2 ? "}" : ")")
        print ""
      }' ;;
    if | foreach | or | and | call)
      awk -v n="$n" -v shape="$shape" 'BEGIN {
        open["if"] = "$(if x,"; open["foreach"] = "$(foreach v,x,"
        open["or"] = "$(or ,"; open["and"] = "$(and x,"
        open["call"] = "$(call f,"
        print "f = $(1)"
        printf "all:\n\t@echo "
        for (i = 0; i < n; i++) printf "%s", open[shape]
        printf "x"
        for (i = 0; i < n; i++) printf ")"
        print ""
      }' ;;
  esac
}

seconds() {
  best=
  for run in 1 2; do
    start=$(date +%s.%N)
    "$program" -s -f "$1" >/dev/null 2>"$work/stderr" || true
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then
      best=$took
    fi
  done
  echo "$best"
}

# How the run ended: "done", or the stop that ended it.
outcome() {
  if [ -s "$work/stderr" ]; then
    sed -n '1s/.*\*\*\* \(.*\)\.  Stop\./\1/p' "$work/stderr" | cut -c1-56
  else
    echo done
  fi
}

printf '%-8s %10s %10s %12s  %s\n' shape N seconds 'per 100000' outcome
for shape in names nested if foreach or and call; do
  for n in $sizes; do
    generate "$shape" "$n" >"$work/$shape.mk"
    s=$(seconds "$work/$shape.mk")
    printf '%-8s %10d %10.3f %12.3f  %s\n' "$shape" "$n" "$s" \
      "$(echo "$s * 100000 / $n" | bc -l)" "$(outcome)"
  done
done
