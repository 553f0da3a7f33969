#!/bin/bash
# Automake with the program as make (the only make on PATH), on the project
# in tests/clients/automake_project: a library in a subdirectory, a program,
# a test.  distcheck builds from a read-only copy of the sources through
# VPATH in a separate directory, recursing into every subdirectory.
. "$(dirname "$0")/client_lib.sh" "$@"
skip_unless autoreconf automake autoconf cc tar gzip

cp -R "$(dirname "$0")/automake_project" "$work/src"
cd "$work/src" || exit 1
step "autoreconf -i" "$work/autoreconf.log" autoreconf -i
step "./configure (its make checks run the program)" "$work/configure.log" ./configure
check "configure found the make it runs to be working" \
  grep -q "^checking whether make sets \$(MAKE)\.\.\. yes" "$work/configure.log"
step "make -j2" "$work/build1.log" make -j2
check "the program runs" test "$(src/amdemo)" = "5"
step "a second make" "$work/build2.log" make -j2
same "a second make compiles nothing" "$(grep -cE '^(gcc|cc) ' "$work/build2.log")" "0"
step "make check" "$work/check.log" make check
check "make check ran the test and it passed" \
  bash -c "grep -q '^# PASS: *1\$' '$work/check.log' && grep -q '^# FAIL: *0\$' '$work/check.log'"
step "make distcheck" "$work/distcheck.log" make distcheck
check "distcheck made the archive" \
  bash -c "grep -q 'amdemo-1.0 archives ready for distribution' '$work/distcheck.log' && test -s amdemo-1.0.tar.gz"
finish
