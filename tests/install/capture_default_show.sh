#!/usr/bin/env bash
# Whether an installed picshow-capture, run without a data folder from a working folder that
# has none, plays the default show installed with it: two seconds captured without a line from
# the show (every file read), the title fading in.
# Usage: capture_default_show.sh PICSHOW_CAPTURE SCRATCH_FOLDER
set -euo pipefail
capture=$1 scratch=$(mktemp -d "$2/capture.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$capture" --out two.y4m --duration 2 --trace trace.csv 2>capture.err || { cat capture.err >&2; exit 1; }
! grep -q "^picshow:" capture.err || { echo "stderr: $(cat capture.err)" >&2; exit 1; }
# Columns: frame, time_ms, show_time, order, row, menu, picture, level.
awk -F, 'NR > 1 && $7 == "0" && $8 > 0 { found = 1 } END { exit !found }' trace.csv ||
  { echo "the title never showed" >&2; exit 1; }
