#!/bin/sh
# Times implicit rule search on a generated project of N objects, each made
# from its own C source through a pattern rule, side by side with ninja.
# The makefile names only the objects; every object's search, and the
# search made for every source (which has no recipe), goes through the
# built-in rules as well.  The sources are spread over directories of 100.
#
# Both tools first build everything (with a cheap recipe, "cp"; ninja
# builds again since it has no log yet), then the no-op run, when
# everything is up to date, is timed: three runs each, the best shown.
#
# Usage: bench/implicit_bench.sh [PROGRAM] [N]
#   PROGRAM  the zuvmake binary (default: build/release/zuvmake)
#   N        the number of objects (default: 10000)
set -eu

. "$(dirname "$0")/bench_common.sh"
bench_start "$@"
count=${2:-10000}
command -v ninja >/dev/null || { echo "ninja is not installed" >&2; exit 1; }

# The sources, the makefile and the equivalent build.ninja.
generate() {
  dir=$1 n=$2
  mkdir -p "$dir"
  (cd "$dir" && awk -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++) {
      d = sprintf("src/d%d", int(i / 100))
      if (i % 100 == 0) system("mkdir -p " d)
      name = sprintf("%s/f%d", d, i)
      printf "int f%d(void) { return %d; }\n", i, i > (name ".c")
      close(name ".c")
      objects = objects " " name ".o"
      edges = edges sprintf("build %s.o: copy %s.c\n", name, name)
    }
    print "objects :=" objects > "Makefile"
    print "prog: $(objects)\n\t@touch $@" > "Makefile"
    print "%.o: %.c\n\t@cp $< $@" > "Makefile"
    print "rule copy\n  command = cp $in $out" > "build.ninja"
    print "rule stamp\n  command = touch $out" > "build.ninja"
    printf "%s", edges > "build.ninja"
    print "build prog: stamp" objects > "build.ninja"
  }')
}

generate "$work/project" "$count"
echo "building $count objects with each tool once..."
(cd "$work/project" && "$program" -j2 >/dev/null && ninja -j2 >/dev/null)
(cd "$work/project" && "$program" -q) ||
  { echo "zuvmake does not see the ninja-built tree as up to date" >&2; exit 1; }

ours=$(best_seconds 3 "$work/project" "$program")
theirs=$(best_seconds 3 "$work/project" ninja)
printf '%8s %12s %12s %7s\n' objects zuvmake-noop ninja-noop ratio
printf '%8d %12s %12s %7s\n' "$count" "$ours" "$theirs" \
  "$(echo "$ours $theirs" | awk '{ printf "%.1f", $1 / $2 }')"
