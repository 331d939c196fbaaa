#!/usr/bin/env bash
# make install's files: installed into a staging folder (DESTDIR) from the build, each one
# there and nothing else, the programs working from another folder (with the default show that
# comes with them when no folder is named), the man pages rendering without a warning, the
# desktop entry valid; then make uninstall's script leaves nothing behind.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "$1")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/picshow-test

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null

show_files=$(cd "$build/share/picshow/show" && ls | sed 's|^|share/picshow/show/|')
[ "$(wc -l <<<"$show_files")" -eq 15 ] || fail "the build made no default show of 15 files"
expected=$(sort <<EOF2
bin/picshow
bin/picshow-capture
bin/picshow-demo-data
share/applications/picshow.desktop
share/doc/picshow/README.md
share/doc/picshow/changelog.gz
share/doc/picshow/copyright
share/man/man1/picshow-capture.1.gz
share/man/man1/picshow-demo-data.1.gz
share/man/man1/picshow.1.gz
$(for size in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x$size/apps/picshow.png"; done)
$show_files
EOF2
)
installed=$(cd "$stage$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the list:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"

bin=$stage$prefix/bin
for program in picshow picshow-capture picshow-demo-data; do
  [ -x "$bin/$program" ] || fail "$program is not executable"
  [ "$("$bin/$program" --version)" = "$program $("$bin/picshow" --version | cut -d' ' -f2)" ] ||
    fail "$program --version"
  page=$stage$prefix/share/man/man1/$program.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $program: $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man $program renders no NAME section"
done
for size in 16 256; do
  file "$stage$prefix/share/icons/hicolor/${size}x$size/apps/picshow.png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "the ${size}x$size icon is not a PNG of that size"
done

desktop-file-validate "$stage$prefix/share/applications/picshow.desktop" || fail "the desktop entry is not valid"

# The installed tools from a folder far from the build: a show made and captured by name, and
# without a name (and without data/ in the working folder), the default show installed with them.
cd "$stage"
"$bin/picshow-demo-data" --data "$stage/myshow" >/dev/null
"$bin/picshow-capture" --data "$stage/myshow" --out "$stage/myshow.y4m" --duration 0.5 2>"$stage/capture.err" ||
  fail "capture of an installed show: $(cat "$stage/capture.err")"
! grep -q "^picshow:" "$stage/capture.err" || fail "the show found a problem: $(cat "$stage/capture.err")"
# The title picture fades in after the first second, so a short capture is dark, but not
# empty: 30 frames of 640x480 (4:2:0).
[ "$(stat -c %s "$stage/myshow.y4m")" -gt $((30 * 640 * 480 * 3 / 2)) ] || fail "the capture is too short"
bash "$here/capture_default_show.sh" "$bin/picshow-capture" "$stage" || fail "the installed default show did not play"

DESTDIR=$stage "$here/../../scripts/uninstall" "$build" "$prefix" >/dev/null
# Left: the standard folders (bin, share/man/man1, ...), empty; nothing of picshow's own.
left=$(cd "$stage" && find ".$prefix" -mindepth 1 \( -not -type d -o -name picshow -o -path "*/hicolor/*" \))
[ -z "$left" ] || fail "make uninstall left behind:"$'\n'"$left"
echo "install: all files in place, and gone after uninstall"
