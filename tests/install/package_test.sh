#!/usr/bin/env bash
# The Debian package of make dist, made from this build: lintian finds no error, its
# dependencies name the libraries the programs link, and its programs, unpacked without
# installing, run: --version, and two seconds of the default show that the package brings.
# The package stays in OUT_DIR for the new user's test.
# Usage: package_test.sh BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "$1")
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
version=$("$build/src/picshow" --version | cut -d' ' -f2)
deb=$work/cpack/picshow_${version}_amd64.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/cpack")"

# lintian leaves scratch files (mldbm-elf-*) in TMPDIR: here, the work folder, removed with it.
TMPDIR="$work" lintian "$deb" >"$work/lintian.log" 2>&1 || true
! grep -q "^E:" "$work/lintian.log" || fail "lintian: $(grep "^E:" "$work/lintian.log")"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libopenmpt0 libjpeg62-turbo libx11-6; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
for program in picshow picshow-capture picshow-demo-data; do
  [ "$("$bin/$program" --version)" = "$program $version" ] || fail "unpacked $program --version"
done
[ -f "$work/root/usr/share/applications/picshow.desktop" ] && [ -f "$work/root/usr/share/icons/hicolor/48x48/apps/picshow.png" ] ||
  fail "the desktop entry or its icon is missing"
bash "$here/capture_default_show.sh" "$bin/picshow-capture" "$work" || fail "the packaged default show did not play"
rm -rf "$out" && mkdir -p "$out" && mv "$deb" "$out/"
echo "package: $(basename "$deb") passes lintian, its programs run"
