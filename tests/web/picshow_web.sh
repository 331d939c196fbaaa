#!/usr/bin/env bash
# Runs picshow_web.mjs on a page put together from the web build and the end-to-end test's
# data. Exit code 77 (skipped) when the web build, Chromium, Node or puppeteer-core is missing.
# Usage: picshow_web.sh KIT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
kit=$(realpath "$1")
browser=${PICSHOW_CHROMIUM:-/usr/bin/chromium}

skip() {
  echo "SKIP: $* (scripts/install-deps web, then make web)"
  exit 77
}
[ -x "$browser" ] || skip "no Chromium at $browser"
command -v node >/dev/null || skip "no Node"
[ -d "$here/node_modules/puppeteer-core" ] || skip "no puppeteer-core in tests/web (npm ci there)"
[ -e "$repo/build/web-simd-cmake/src/picshow-simd.wasm" ] || skip "no web build in build/web-simd-cmake"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kit" data "$work/data"
"$repo/scripts/web-page" "$work/data" "$work/page"
eval "$("$kit" values)"
export picture_0 picture_1 picture_3 picture_4 menu marker marker_column marker_reach marker_size marker_row_2 marker_row_3 marker_row_4 made_menu \
  picture_file_0 picture_file_1 picture_file_3 picture_file_4 menu_file
node "$here/picshow_web.mjs" "$browser" "$work/page" "$work/data"
