#!/bin/bash
# Installs the tools that are missing (Debian packages), checks that no
# source includes a header of a higher layer and that the C++ files keep the
# repository's format, builds every configuration and runs every test:
#   build/test     Debug with AddressSanitizer and UBSan, unit tests and scenarios
#   build/release  the optimised program that run.sh uses
#   build/win32    the 32-bit Windows program (mingw-w64)
#   build/win64    the 64-bit Windows program and its test helpers; the
#                  scenarios run against it under wine after the native ones
# The last line says "ALL PASSED: ..." or "FAILED: ..."; the exit status is
# non-zero on any failure.  Logs are kept in build/logs.
set -u -o pipefail

root=$(cd "$(dirname "$0")" && pwd) || exit 2
cd "$root" || exit 2
logs="$root/build/logs"
mkdir -p "$logs"
started=$SECONDS
failures=()

# Nothing from an enclosing build may reach the program under test.
unset MAKEFLAGS MFLAGS MAKELEVEL ZUVMAKEFLAGS MAKEFILES
# One cache serves every clone of the repository.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

say() { printf '== %s\n' "$*"; }

install_missing() {
  local wanted=(cmake ninja-build g++ libgtest-dev python3 ccache
                g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64
                bison flex clang-format-14
                autoconf automake distcc graphviz groff-base)
  local missing=() package
  for package in "${wanted[@]}"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != installed ]; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "test.sh: these packages are missing; install them as root: ${missing[*]}"
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -q && apt-get install -y -q "${missing[@]}"; } \
      >"$logs/apt.log" 2>&1 </dev/null; then
    tail -n 30 "$logs/apt.log"
    return 1
  fi
}

# A build directory made by another generator or for another source tree
# cannot be reused; only this script's own directories are ever removed.
check_cache() {
  local cache="$1/CMakeCache.txt"
  [ -f "$cache" ] || return 0
  if ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" ||
     ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$cache"; then
    say "removing the stale build directory $1"
    rm -rf "$1"
  fi
}

# Prints the first warnings of a build log, each with the file being compiled.
show_warnings() {
  awk '/^\[[0-9]+\/[0-9]+\] Building/ {
         source = $NF; sub(/^CMakeFiles\/[^\/]+\.dir\//, "", source)
         sub(/\.o(bj)?$/, "", source) }
       /warning:/ { text = $0; sub(/.*warning: /, "", text)
                    print "   " source ": " substr(text, 1, 110) }' "$1" |
    sort -u | head -n 5
}

# build NAME TARGETS CMAKE-ARGUMENT...: configures build/NAME, builds TARGETS.
build() {
  local name=$1 targets=$2
  shift 2
  local dir="$root/build/$name" log="$logs/build-$name.log" begun=$SECONDS
  check_cache "$dir"
  # shellcheck disable=SC2086
  if cmake -S "$root" -B "$dir" -G Ninja "$@" >"$log" 2>&1 &&
     ninja -C "$dir" -j2 $targets >>"$log" 2>&1; then
    local warnings note=""
    warnings=$(grep -c 'warning:' "$log")
    [ "$warnings" -eq 0 ] || note=", $warnings warnings (first ones below)"
    say "build $name: ok in $((SECONDS - begun)) s$note"
    show_warnings "$log"
    return 0
  fi
  say "build $name: FAILED after $((SECONDS - begun)) s; the end of $log:"
  tail -n 40 "$log"
  failures+=("build $name")
  return 1
}

if ! install_missing; then
  echo "FAILED: could not install the tools"
  exit 1
fi

# The sources keep to the layer order and to the repository's format.
say "layers and format"
if ! "$root/tests/tools/check_layers.py" "$root/src"; then
  failures+=("layers")
fi
mapfile -t sources < <(find "$root/src" "$root/tests" -name '*.cc' -o -name '*.h')
if ! clang-format-14 --dry-run -Werror "${sources[@]}" >"$logs/format.log" 2>&1; then
  grep -m 10 'error:' "$logs/format.log"
  echo "   (clang-format-14 -i on these files fixes them)"
  failures+=("format")
fi

build test "all" -DCMAKE_BUILD_TYPE=Debug -DZUV_SANITIZE=ON -DZUV_BUILD_TESTS=ON
native_ok=$?
build release "zuvmake zuv_load_tests" -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF
release_ok=$?
build win32 "zuvmake" -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
build win64 "zuvmake zuv_wine_launch zuv_wine_tools zuv_load_tests" -DCMAKE_BUILD_TYPE=Release -DZUV_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake"
win64_ok=$?

# Sums the summary lines "scenarios: P passed, F failed, S skipped, O for the
# other host (...)" of the given logs: prints "P F S O".
scenario_counts() {
  grep -hE '^scenarios: [0-9]+ passed' "$@" 2>/dev/null |
    awk '{ p += $2; f += $4; s += $6; o += $8 } END { print p + 0, f + 0, s + 0, o + 0 }'
}

unit_count=0 client_count=0 client_skipped=0 posix_counts="0 0 0 0"
if [ "$native_ok" -eq 0 ]; then
  say "unit tests and scenarios (ctest)"
  ctest --test-dir "$root/build/test" --output-on-failure -j2 --timeout 900 \
    2>&1 </dev/null | tee "$logs/ctest.log"
  ctest_status=$?
  closing=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/ctest.log" | tail -n 1)
  native_count=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$closing")
  native_failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$closing")
  if [ -z "$closing" ]; then
    failures+=("ctest ran no test")
  else
    scenario_files=$(grep -cE 'Test +#[0-9]+: scenario\.' "$logs/ctest.log")
    client_count=$(grep -cE 'Test +#[0-9]+: client\.' "$logs/ctest.log")
    client_skipped=$(grep -cE 'Test +#[0-9]+: client\..*Skipped' "$logs/ctest.log")
    unit_count=$((native_count - scenario_files - client_count))
    posix_counts=$(scenario_counts "$root/build/test/Testing/Temporary/LastTest.log")
    if [ "$ctest_status" -ne 0 ] || [ "$native_failed" -ne 0 ]; then
      failures+=("unit+scenarios $native_failed of $native_count")
    fi
  fi
fi

# Memory limits cannot be applied to a sanitizer build (its shadow memory
# alone exceeds them), so the scenarios that cap memory (skipped by ctest)
# run on the release program.  So do the loadable objects' scenarios: the
# release program links the C++ runtime in, the sanitized one does not.
if [ "$release_ok" -eq 0 ]; then
  say "memory-limit and load scenarios (release build)"
  if ! "$root/tests/scenarios/run_scenarios.py" "$root/build/release/zuvmake" \
      "$root/tests/scenarios/memory.scn" "$root/tests/scenarios/load.scn" \
      2>&1 </dev/null | tee "$logs/memory.log"; then
    failures+=("memory-limit or load scenarios (release)")
  fi
  if ! "$root/tests/load/exports.sh" "$root/build/release/zuvmake"; then
    failures+=("release program's exports")
  fi
fi

# The same scenario files against the Windows program under wine, in one
# run (one wine prefix, one wineserver).
windows_counts="0 0 0 0"
if [ "$win64_ok" -eq 0 ]; then
  say "scenarios under wine (the Windows program)"
  "$root/tests/scenarios/run_scenarios.py" "$root/build/win64/zuvmake.exe" \
    "$root"/tests/scenarios/*.scn 2>&1 </dev/null | tee "$logs/wine.log"
  wine_status=$?
  windows_counts=$(scenario_counts "$logs/wine.log")
  read -r passed failed _ _ <<<"$windows_counts"
  if ! grep -qE '^scenarios: [0-9]+ passed' "$logs/wine.log"; then
    failures+=("the wine run did not finish")
  elif [ "$wine_status" -ne 0 ] || [ "$failed" -ne 0 ]; then
    failures+=("windows scenarios $failed of $((passed + failed))")
  fi
fi

# Cases that run on both hosts: all but those for one host only.
read -r posix_passed _ _ windows_only <<<"$posix_counts"
read -r windows_passed windows_failed windows_skipped posix_only <<<"$windows_counts"
all_cases=$((windows_passed + windows_failed + windows_skipped + posix_only))
shared=$((all_cases - posix_only - windows_only))
share=""
[ "$windows_passed" -gt 0 ] && [ "$all_cases" -gt 0 ] &&
  share=", both hosts run $shared of $all_cases cases ($((100 * shared / all_cases)) %)"

say "took $((SECONDS - started)) s"
if [ ${#failures[@]} -eq 0 ]; then
  echo "ALL PASSED: unit $unit_count, clients $((client_count - client_skipped)) (+$client_skipped skipped), scenarios $posix_passed (posix) + $windows_passed (windows)$share"
  exit 0
fi
joined=$(printf '%s, ' "${failures[@]}")
echo "FAILED: ${joined%, }"
exit 1
