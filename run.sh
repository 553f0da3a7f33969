#!/bin/sh
# Builds the release program when its sources changed, then runs it with the
# given arguments in the caller's directory:  ./run.sh -v
# The build is quiet; its output is shown only when it fails.
root=$(cd "$(dirname "$0")" && pwd) || exit 2
build="$root/build/release"
log="$root/build/release.log"

for tool in cmake ninja c++; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run.sh: '$tool' is missing; ./test.sh installs the tools" >&2
    exit 2
  fi
done

mkdir -p "$root/build"
if ! {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZUV_BUILD_TESTS=OFF
  fi && ninja -C "$build" -j2 zuvmake
} >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (log: $log)" >&2
  exit 2
fi

exec "$build/zuvmake" "$@"
