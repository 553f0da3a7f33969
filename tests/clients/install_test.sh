#!/bin/bash
# cmake --install puts the program and its manual page in place; the page
# covers every switch that --help lists; a symbolic link named make in
# ~/.local/bin works as the make of a user.
. "$(dirname "$0")/client_lib.sh" "$@"
skip_unless cmake

build_dir=$(dirname "$program")
prefix="$work/prefix"
step "cmake --install into a fresh prefix" "$work/install.log" \
  cmake --install "$build_dir" --prefix "$prefix"
page="$prefix/share/man/man1/zuvmake.1"
check "the program is installed and runs" \
  grep -qx "ZUV Make [0-9.]*" <("$prefix/bin/zuvmake" --version)
check "the manual page is installed" test -s "$page"

# The public header for loadable objects, where this build installs one:
# it must compile on its own, in C and in C++.
headers=$(find "$prefix/include" -name '*.h' 2>/dev/null)
if [ -n "$headers" ]; then
  for header in $headers; do
    check "$(basename "$header") compiles alone as C and C++" bash -c \
      "cc -fsyntax-only -x c '$header' && c++ -fsyntax-only -x c++ '$header'"
  done
else
  echo "skip the public header for loadable objects (this build installs none yet)"
fi

# Every switch of the usage text is described in the page.
help_text=$("$prefix/bin/zuvmake" --help)
check "--help lists the switches" grep -q -- "--timings" <<<"$help_text"
missing=""
for switch in $(grep -oE '(^|[ ,])--?[A-Za-z][a-z-]*' <<<"$help_text" |
                tr -d ' ,' | sort -u); do
  sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page" | grep -qF -- "$switch" || missing="$missing $switch"
done
check "the page describes every switch of --help${missing:+ (missing:$missing)}" test -z "$missing"
check "the page lists the exit statuses" \
  bash -c "grep -q '^\.SH EXIT STATUS' '$page' && grep -qx '\.B 130' '$page'"
if command -v groff >/dev/null; then
  check "groff reads the page without a warning" \
    bash -c "groff -man -ww -z '$page' 2>&1 | grep . && exit 1 || exit 0"
else
  echo "skip the page's roff check ('groff' is not installed)"
fi

# Installed for a user as make, the way the README says.
home="$work/home"
mkdir -p "$home/.local/bin" "$work/project"
ln -s "$prefix/bin/zuvmake" "$home/.local/bin/make"
printf 'all:\n\t@echo built by $(MAKE)\n' >"$work/project/Makefile"
as_user() { (cd "$work/project" && HOME="$home" PATH="$home/.local/bin:$PATH" "$@"); }
# Only the installed program may answer to the name make here.
if [ "$(as_user bash -c 'command -v make')" != "$home/.local/bin/make" ] ||
   [ ! -x "$home/.local/bin/make" ]; then
  echo "FAIL make on PATH is not the installed program; nothing more is run"
  failed=1
  finish
fi
check "the link builds and names itself make" \
  test "$(as_user make)" = "built by make"
check "messages begin with the name it was called by" \
  grep -qx "make: \*\*\* No rule to make target 'nothing'.  Stop." \
  <(as_user make nothing 2>&1)
finish
