#!/bin/bash
# CMake's "Unix Makefiles" generator with the program as its make, on a small
# C project (tests/clients/cmake_project): a library, an executable, a
# header generated at build time and a test run by ctest.
. "$(dirname "$0")/client_lib.sh" "$@"
skip_unless cmake ctest cc

# A copy, so the test may touch its sources.
cp -R "$(dirname "$0")/cmake_project" "$work/src"
source_dir="$work/src"
build="$work/build"
step "cmake -G 'Unix Makefiles' with the program as CMAKE_MAKE_PROGRAM" \
  "$work/configure.log" \
  cmake -S "$source_dir" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_MAKE_PROGRAM="$program" -DCMAKE_C_COMPILER=cc
cd "$build" || exit 1
# What a build log says was made, without the progress figures, sorted.
built() {
  grep -E 'Building C object|Linking C|Generating' "$1" | sed 's/^\[ *[0-9]*%\] //' | sort
}

step "make -j2 builds everything" "$work/build1.log" "$program" -j2
same "the generated header, both objects, the library and the program were made" \
  "$(built "$work/build1.log" | tr '\n' '|')" \
  "Building C object CMakeFiles/greet.dir/greet.c.o|Building C object CMakeFiles/hello.dir/main.c.o|Generating version.h|Linking C executable hello|Linking C static library libgreet.a|"
check "the program runs" test "$(./hello)" = "hello, 3 times"
step "ctest runs the project's test" "$work/ctest.log" ctest --output-on-failure

step "a second make" "$work/build2.log" "$program" -j2
same "a second make builds nothing" "$(built "$work/build2.log")" ""

# A header included by main.c alone: only main.c's object and the program.
touch "$source_dir/words.h"
step "make after touching words.h" "$work/build3.log" "$program" -j2
same "touching a header rebuilds exactly the objects that include it" \
  "$(built "$work/build3.log" | tr '\n' '|')" \
  "Building C object CMakeFiles/hello.dir/main.c.o|Linking C executable hello|"

step "make help" "$work/help.log" "$program" help
check "make help lists the targets" \
  bash -c "grep -qx '... hello' '$work/help.log' && grep -qx '... greet' '$work/help.log'"

step "make clean" "$work/clean.log" "$program" clean
check "make clean removes what was built" \
  bash -c "! test -e hello && ! test -e libgreet.a && ! test -e CMakeFiles/hello.dir/main.c.o"
step "make hello after clean (a goal inside the project)" "$work/build4.log" "$program" hello
check "the program is back" test "$(./hello)" = "hello, 3 times"
finish
