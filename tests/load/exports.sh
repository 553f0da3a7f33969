#!/bin/sh
# Checks that the program exports exactly the five functions of the
# interface for loadable objects: tests/load/exports.sh PATH/TO/zuvmake
want="yvo_add_function
yvo_alloc
yvo_eval
yvo_expand
yvo_free"
# The program's own dynamic symbols.  Left out: what the sanitizers add to
# a sanitized build, and what belongs to the system's libraries but must be
# defined in the program for the dynamic linker (copied data such as
# stdout@GLIBC, and inline members of the C++ library's std namespace that
# interpose the library's own copies).
got=$(nm -D --defined-only "$1" | awk '{ print $NF }' |
      grep -v -e '@' |
      grep -v -E '^(__asan|__ubsan|__sanitizer|__lsan|__odr_asan)' |
      grep -v -E '^_Z(N|NK)?St' | sort)
if [ "$got" = "$want" ]; then
  echo "exports: the five interface functions"
  exit 0
fi
echo "exports differ; expected:"
echo "$want"
echo "got:"
echo "$got"
exit 1
