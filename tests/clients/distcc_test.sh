#!/bin/bash
# Compiles spread by distcc: a private distccd on a free port of this
# machine, the example project and a wider generated one built with
# -j16 CC="distcc cc", and every compile checked in the daemon's log (the
# client may not fall back to compiling locally).
. "$(dirname "$0")/client_lib.sh" "$@"
skip_unless distcc distccd cc python3

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts distccd in the foreground of a background job (so its id is ours
# to stop); waits until it accepts connections.  A port taken between
# choosing and binding it means another try.
daemon_pid=""
start_daemon() {
  local attempt tries
  for attempt in 1 2 3; do
    port=$(free_port)
    : >"$work/distccd.log"
    # Started as root it drops to an unprivileged user, so its log goes
    # through a descriptor opened here.
    distccd --no-detach --daemon --listen 127.0.0.1 --port "$port" \
      --allow 127.0.0.1 --jobs 16 --log-stderr --log-level info \
      --enable-tcp-insecure 2>"$work/distccd.log" &
    daemon_pid=$!
    # Readiness only: generous, and nothing here measures time.
    for tries in $(seq 600); do
      grep -q "listening on 127.0.0.1:$port" "$work/distccd.log" && return 0
      kill -0 "$daemon_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$daemon_pid" 2>/dev/null
    wait "$daemon_pid" 2>/dev/null
    daemon_pid=""
  done
  return 1
}
stop_daemon() {
  [ -n "$daemon_pid" ] || return 0
  kill "$daemon_pid" 2>/dev/null
  wait "$daemon_pid" 2>/dev/null
  daemon_pid=""
}
trap 'stop_daemon; rm -rf "$work"' EXIT

step "a private distccd listens on a free port" "$work/start.log" start_daemon
mkdir -p "$work/distcc"
export DISTCC_HOSTS="127.0.0.1:$port/16" DISTCC_DIR="$work/distcc"
export DISTCC_FALLBACK=0 DISTCC_SKIP_LOCAL_RETRY=1

# compiled_remotely LOG-LINES-BEFORE: the sources the daemon compiled since.
compiled_remotely() {
  tail -n +"$(($1 + 1))" "$work/distccd.log" |
    sed -n 's/.* COMPILE_OK .* \([^ ]*\.c\)$/\1/p' | sort | tr '\n' ' '
}

cp -R "$(dirname "$0")/../../examples" "$work/example"
before=$(wc -l <"$work/distccd.log")
step "the example project: make -j16 CC=\"distcc cc\"" "$work/example.log" \
  make -C "$work/example" -j16 CC="distcc cc"
check "the example program runs" test -n "$("$work/example/hello")"
same "both compiles of the example went through distccd" \
  "$(compiled_remotely "$before")" "greet.c main.c "

# Wider than this machine: 48 sources for 16 jobs at once.
mkdir -p "$work/wide"
{
  printf 'OBJECTS := $(patsubst %%.c,%%.o,$(sort $(wildcard part*.c))) main.o\n'
  printf 'wide: $(OBJECTS)\n\t$(CC) -o $@ $^\n'
  printf '%%.o: %%.c\n\t$(CC) -O2 -c -o $@ $<\n'
} >"$work/wide/Makefile"
expected="main.c "
calls=""
for i in $(seq -w 1 48); do
  printf 'int part%s(void) { return %d; }\n' "$i" "$((10#$i))" >"$work/wide/part$i.c"
  calls="$calls + part$i()"
  expected="${expected}part$i.c "
done
{
  for i in $(seq -w 1 48); do printf 'int part%s(void);\n' "$i"; done
  printf '#include <stdio.h>\nint main(void) { printf("%%d\\n", 0%s); return 0; }\n' "$calls"
} >"$work/wide/main.c"
expected=$(tr ' ' '\n' <<<"$expected" | grep . | sort | tr '\n' ' ')
before=$(wc -l <"$work/distccd.log")
step "48 sources: make -j16 CC=\"distcc cc\"" "$work/wide.log" \
  make -C "$work/wide" -j16 CC="distcc cc"
same "the wide program runs" "$("$work/wide/wide")" "1176"
same "every one of the 49 compiles went through distccd" \
  "$(compiled_remotely "$before")" "$expected"
stop_daemon
finish
