#!/bin/bash
# A tree built the way the Linux kernel builds itself (tests/clients/kbuild):
# recursion through `$(MAKE) -f scripts/build.mk obj=DIR` from the top
# directory, $(if), $(call), $(filter-out), per-directory flags, thin
# archives, and commands saved in .TARGET.cmd files so that a changed
# command line rebuilds exactly what it compiles, as does a changed header.
. "$(dirname "$0")/client_lib.sh" "$@"
skip_unless cc ar

cp -R "$(dirname "$0")/kbuild" "$work/tree"
cd "$work/tree" || exit 1
# The short command lines a build printed, sorted, joined by '|'.
made() { grep -E '^  (CC|AR|LD) ' "$1" | sed 's/^  //; s/  */ /g' | sort | tr '\n' '|'; }
all_objects="CC drivers/block/disk.o|CC drivers/core.o|CC drivers/net/eth.o|CC init/main.o|CC lib/words.o|"
all_archives="AR drivers/block/built-in.a|AR drivers/built-in.a|AR drivers/net/built-in.a|AR init/built-in.a|AR lib/built-in.a|"
compiled() { made "$1" | tr '|' '\n' | grep '^CC' | tr '\n' '|'; }

step "make -j4" "$work/build1.log" make -j4
same "every object, archive and the program were made" "$(made "$work/build1.log")" \
  "${all_archives}${all_objects}LD app|"
same "the program runs, with the per-directory flags of drivers/net" "$(./app)" "word 400 1 2"

step "a second make" "$work/build2.log" make -j4
same "a second make makes nothing" "$(made "$work/build2.log")" ""

step "make KCFLAGS=-DLOUD" "$work/build3.log" make -j4 KCFLAGS=-DLOUD
same "a changed command line makes every object again" "$(compiled "$work/build3.log")" "$all_objects"
same "the program was built with the new flags" "$(./app)" "LOUD word 400 1 2"
step "make KCFLAGS=-DLOUD again" "$work/build4.log" make -j4 KCFLAGS=-DLOUD
same "the same command line again makes nothing" "$(made "$work/build4.log")" ""

touch include/net.h
step "make KCFLAGS=-DLOUD after touching include/net.h" "$work/build5.log" make KCFLAGS=-DLOUD
same "a changed header makes only the object that includes it, and what holds it" \
  "$(made "$work/build5.log")" \
  "AR drivers/built-in.a|AR drivers/net/built-in.a|CC drivers/net/eth.o|LD app|"

step "make V=1 (back to the default flags)" "$work/build6.log" make V=1
check "V=1 prints the full commands" \
  grep -q "^  cc -O2 -Wall  *-DNET_LANES=4 .*-c -o drivers/net/eth.o drivers/net/eth.c$" "$work/build6.log"
same "dropping KCFLAGS makes the five objects again (V=1 changes no command)" \
  "$(grep -c -- ' -c -o ' "$work/build6.log")" "5"

step "make clean" "$work/clean.log" make clean
same "make clean leaves no object, archive or saved command" \
  "$(find . -name '*.o' -o -name '*.a' -o -name '.*.cmd' -o -name app | wc -l)" "0"
finish
