#!/usr/bin/env bash
# A test process that wrote temporary files leaves none behind when it ends.
# Usage: removed_at_exit.sh TEST_BINARY GTEST_FILTER (a test that writes files)
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp "$1" --gtest_filter="$2" >/dev/null
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "FAIL: left behind in the temporary folder: $left" >&2
  exit 1
fi
