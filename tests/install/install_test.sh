#!/usr/bin/env bash
# make install's files: installed into a staging folder (DESTDIR) from the build, each one
# there and nothing else, the programs working from another folder, the man pages rendering
# without a warning and the desktop entry valid.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/picshow-test

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/picshow
bin/picshow-capture
bin/picshow-demo-data
share/applications/picshow.desktop
share/man/man1/picshow-capture.1
share/man/man1/picshow-demo-data.1
share/man/man1/picshow.1"
installed=$(cd "$stage$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the list:"$'\n'"$installed"

bin=$stage$prefix/bin
for program in picshow picshow-capture picshow-demo-data; do
  [ -x "$bin/$program" ] || fail "$program is not executable"
  [ "$("$bin/$program" --version)" = "$program $("$bin/picshow" --version | cut -d' ' -f2)" ] ||
    fail "$program --version"
  page=$stage$prefix/share/man/man1/$program.1
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $program: $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man $program renders no NAME section"
done

desktop-file-validate "$stage$prefix/share/applications/picshow.desktop" || fail "the desktop entry is not valid"

# The installed tools from a folder far from the build: a show made and captured by name.
cd "$stage"
"$bin/picshow-demo-data" --data "$stage/myshow" >/dev/null
"$bin/picshow-capture" --data "$stage/myshow" --out "$stage/myshow.y4m" --duration 0.5 2>"$stage/capture.err" ||
  fail "capture of an installed show: $(cat "$stage/capture.err")"
! grep -q "^picshow:" "$stage/capture.err" || fail "the show found a problem: $(cat "$stage/capture.err")"
# The title picture fades in after the first second, so a short capture is dark, but not
# empty: 30 frames of 640x480 (4:2:0).
[ "$(stat -c %s "$stage/myshow.y4m")" -gt $((30 * 640 * 480 * 3 / 2)) ] || fail "the capture is too short"
echo "install: all files in place"
