#!/bin/sh
# Times the no-op run of a project whose dependencies are generated into
# one .d file per object and pulled in with "include", against the same
# project with the dependencies written into the makefile itself.  Every
# .d file is a makefile of its own: it is read, then brought up to date
# (through its pattern rule) before the goals, so this measures what the
# makefile phase adds to an up-to-date build.
#
# Each object depends on its source, its own header and a common header.
# Both projects are first built (the generated one makes its .d files and
# restarts once); then the no-op runs are timed in turn, inline then
# generated, RUNS times each, and the medians and their ratio shown.
# Recipes are cheap shell commands, not a compiler.
#
# Usage: bench/remake_bench.sh [PROGRAM] [N] [callgrind] [RUNS]
#   PROGRAM    the zuvmake binary (default: build/release/zuvmake)
#   N          the number of objects (default: 2000)
#   callgrind  also count the instructions of one no-op run of each
#              ("-" to skip them but still give RUNS)
#   RUNS       the timed runs of each project (default: 9)
set -eu

. "$(dirname "$0")/bench_common.sh"
bench_start "$@"
count=${2:-2000}

# The sources and headers, shared by both projects, and the two makefiles.
generate() {
  dir=$1 n=$2 style=$3
  mkdir -p "$dir"
  (cd "$dir" && awk -v n="$n" -v style="$style" 'BEGIN {
    print "int common;" > "common.h"
    for (i = 0; i < n; i++) {
      d = sprintf("src/d%d", int(i / 100))
      if (i % 100 == 0) system("mkdir -p " d)
      name = sprintf("%s/f%d", d, i)
      printf "#include \"f%d.h\"\n", i > (name ".c"); close(name ".c")
      printf "int f%d;\n", i > (name ".h"); close(name ".h")
      objects = objects " " name ".o"
      deps = deps sprintf("%s.o: %s.c %s.h common.h\n", name, name, name)
    }
    print "objects :=" objects > "Makefile"
    print "prog: $(objects)\n\t@touch $@" > "Makefile"
    print "%.o: %.c\n\t@cp $< $@" > "Makefile"
    if (style == "inline") {
      printf "%s", deps > "Makefile"
    } else {
      print "%.d: %.c\n\t@echo \"$*.o $@: $< $*.h common.h\" > $@" > "Makefile"
      print "include $(objects:.o=.d)" > "Makefile"
    }
  }')
}

for style in inline generated; do
  generate "$work/$style" "$count" "$style"
  (cd "$work/$style" && "$program" >/dev/null 2>&1)
  (cd "$work/$style" && "$program" -q) ||
    { echo "the $style project is not up to date after building it" >&2; exit 1; }
done

printf '%8s %12s %15s %7s\n' objects inline-noop generated-noop ratio
printf '%8d %12s %15s %7s\n' "$count" \
  $(interleaved_medians "${4:-9}" "$work/inline" "$work/generated" "$program")
if [ "${3:-}" = callgrind ]; then
  inline=$(instructions "$work/inline" "$program")
  generated=$(instructions "$work/generated" "$program")
  printf '%8s %12s %15s %7s\n' '' "$inline" "$generated" \
    "$(echo "$generated $inline" | awk '{ printf "%.2f", $1 / $2 }')"
fi
