#!/bin/bash
# Smoke tests of the Windows program under 64-bit wine:
#   tests/wine/smoke.sh build/win64/zuvmake.exe
# Uses a private wine prefix in build/wineprefix (made on the first run).
# The last line reads "wine: N passed, M failed".
set -u

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PATH/TO/zuvmake.exe" >&2
  exit 2
fi
exe=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)

find_program() {
  local candidate
  for candidate in "$@"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ] && [ ! -d "$candidate" ]; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}
wine=$(find_program /usr/lib/wine/wine64 /usr/lib64/wine/wine64 \
       "$(command -v wine64 2>/dev/null)") || {
  echo "wine: 0 passed, 1 failed (no wine64 found)"
  exit 1
}
wineserver=$(find_program /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver \
             "$(command -v wineserver 2>/dev/null)")

export WINEPREFIX="$root/build/wineprefix" WINEARCH=win64 WINEDEBUG=-all
# No prompts for the .NET and HTML runtimes while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY MAKEFLAGS MFLAGS MAKELEVEL ZUVMAKEFLAGS MAKEFILES

mkdir -p "$root/build"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  if ! timeout 300 "$wine" wineboot -i >"$root/build/wineboot.log" 2>&1 </dev/null; then
    echo "wineboot failed; see $root/build/wineboot.log"
    echo "wine: 0 passed, 1 failed (no wine prefix)"
    exit 1
  fi
fi

# C:\zuvsmoke holds copies of the program under other names and an empty
# working directory.
base="$WINEPREFIX/drive_c/zuvsmoke"
rm -rf "$base"
mkdir -p "$base/bin" "$base/work/sub"
cp "$exe" "$base/bin/zuvmake.exe"
cp "$exe" "$base/bin/make.exe"
cp "$exe" "$base/bin/ZUV.EXE"
out="$base/stdout" err="$base/stderr"
passed=0 failed=0

# check NAME STATUS [stdout:TEXT | stderr:TEXT]... -- PROGRAM ARGUMENT...
# Runs the program in C:\zuvsmoke\work; in each named stream some line must
# begin with TEXT (carriage returns before line ends are ignored).
check() {
  local name=$1 want_status=$2 expectations=() problems=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    expectations+=("$1")
    shift
  done
  shift
  (cd "$base/work" && timeout 120 "$wine" "$@") >"$out" 2>"$err" </dev/null
  local status=$? item stream text
  [ "$status" = "$want_status" ] || problems+=("status $status, expected $want_status")
  for item in "${expectations[@]}"; do
    stream=${item%%:*}
    text=${item#*:}
    tr -d '\r' <"$base/$stream" |
      LINE_START="$text" awk 'index($0, ENVIRON["LINE_START"]) == 1 { found = 1 }
                              END { exit !found }' ||
      problems+=("no line of $stream begins with: $text")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok   $name"
    return
  fi
  failed=$((failed + 1))
  echo "FAIL $name: $*"
  printf '  %s\n' "${problems[@]}"
  sed -n '1,12s/^/  stdout| /p' "$out"
  sed -n '1,12s/^/  stderr| /p' "$err"
}

program='C:\zuvsmoke\bin\zuvmake.exe'

check "-v names the Windows host" 0 \
  "stdout:ZUV Make 0.1.0" "stdout:Built for Windows32" -- "$program" -v
check "--help prints the usage" 0 \
  "stdout:Usage: zuvmake [options] [target] ..." \
  "stdout:This program built for Windows32" -- "$program" --help
check "an unknown switch is bad usage" 2 \
  "stderr:zuvmake: unrecognized option '--bogus'" \
  "stderr:Usage: zuvmake [options] [target] ..." -- "$program" --bogus
check "a Unix path reaches the program as a Windows one" 2 \
  "stderr:zuvmake: invalid option -- 'x'" "stderr:Usage: zuvmake [options]" \
  -- "$base/bin/zuvmake.exe" -x
check "the program name loses its directory and .exe" 2 \
  "stderr:make: invalid option" "stderr:Usage: make [options] [target] ..." \
  -- 'C:\zuvsmoke\bin\make.exe' -x
check "only a lower-case .exe is cut" 2 \
  "stderr:Usage: ZUV.EXE [options]" -- 'C:\zuvsmoke\bin\ZUV.EXE' -x
check "an empty directory has nothing to do" 2 \
  "stderr:zuvmake: *** No targets specified and no makefile found.  Stop." -- "$program"
check "-C announces the directory with forward slashes" 2 \
  "stdout:zuvmake: Entering directory 'C:/zuvsmoke/work/sub'" \
  "stdout:zuvmake: Leaving directory 'C:/zuvsmoke/work/sub'" \
  "stderr:zuvmake: *** No targets specified" -- "$program" -C sub
check "-C names a missing directory" 2 \
  "stderr:zuvmake: *** missing: " -- "$program" -C missing

# Recipes run through cmd.exe (the prefix has no sh.exe) and batch files.
write_makefile() { printf '%b' "$1" >"$base/work/Makefile"; }

write_makefile 'all:\n\techo hello from cmd\n'
check "a recipe line runs through cmd.exe" 0 \
  "stdout:echo hello from cmd" "stdout:hello from cmd" -- "$program"
write_makefile 'all:\n\t@if exist Makefile (echo found) else (echo missing)\n'
check "cmd.exe syntax goes through a batch file" 0 \
  "stdout:found" -- "$program"
write_makefile 'bad:\n\t@exit 3\n'
check "a failing line stops the build with its status" 2 \
  "stderr:zuvmake: *** [" -- "$program"
write_makefile 'bad:\n\t-@exit 3\n\t@echo went on\n'
check "an ignored failure goes on" 0 \
  "stdout:went on" -- "$program"
write_makefile 'all: a b\n\t@type a.txt b.txt\na b:\n\t@echo made $@> $@.txt\n'
check "-j2 runs two recipes at once" 0 \
  "stdout:made a" "stdout:made b" -- "$program" -j2
write_makefile '$(info [$(shell echo captured)])\nall: ;@rem\n'
check "\$(shell) captures a command's output" 0 \
  "stdout:[captured]" -- "$program"
mkdir -p "$base/work/one" "$base/work/two"
: >"$base/work/one/a.c"
: >"$base/work/two/a.c"
: >"$base/work/two/b.c"
write_makefile 'vpath %.c one two\nall: a.c b.c\n\t@echo from $^\n'
check "vpath finds sources in two directories in order" 0 \
  "stdout:from one/a.c two/b.c" -- "$program"
write_makefile '$(info [$(sort $(wildcard */*.c))] [$(wildcard one\\*.c)] [$(wildcard *.none)])\nall: ;@rem\n'
check "wildcards list through the directory cache, '\\' separates" 0 \
  "stdout:[one/a.c two/a.c two/b.c] [one\\a.c] []" -- "$program"
rm -rf "$base/work/one" "$base/work/two"
rm -f "$base/work/Makefile" "$base/work/a.txt" "$base/work/b.txt"

# -O across a sub-make: the inheritable mutex reaches it through MAKEFLAGS,
# and the lines of each job ("JOB.N ...") stand together in the output.
blocks_stand_together() {
  tr -d '\r' <"$out" | awk '
    /^[a-z]+\.[0-9] / { job = substr($1, 1, index($1, ".") - 1)
                        if (job != last && seen[job]++) bad = 1; last = job }
    END { exit bad }'
}
mkdir -p "$base/work/sub"
printf '%b' 'all: sx sy\nsx sy:\n\t@echo $@.1 $(filter --sync-mutex=%,$(MAKEFLAGS))\n\t@echo $@.1 two\n' >"$base/work/sub/Makefile"
write_makefile '.PHONY: sub\nall: sub a b\nsub:\n\t@$(MAKE) -C sub\na b:\n\t@echo $@.1 one\n\t@echo $@.1 two\n'
for mode in target recurse; do
  check "-O$mode -j3 shares the mutex with a sub-make" 0 \
    "stdout:sx.1 --sync-mutex=0x" "stdout:a.1 two" -- "$program" -j3 -O$mode
  if blocks_stand_together; then
    passed=$((passed + 1)); echo "ok   -O$mode blocks stand together"
  else
    failed=$((failed + 1)); echo "FAIL -O$mode blocks interleave"
    sed 's/^/  stdout| /' "$out"
  fi
done
rm -rf "$base/work/sub"
rm -f "$base/work/Makefile"

[ -n "$wineserver" ] && "$wineserver" -k >/dev/null 2>&1
rm -rf "$base"
echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
