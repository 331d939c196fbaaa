#!/usr/bin/env bash
# Runs one fuzz target for SECONDS on its corpus (kept between runs), seeded first; fails on a
# finding, whose input is left in ARTIFACTS.
# Usage: run_fuzzer.sh FUZZER SEEDS CORPUS ARTIFACTS SECONDS [libFuzzer options...]
set -euo pipefail
fuzzer=$1 seeds=$2 corpus=$3 artifacts=$4 seconds=$5
shift 5
mkdir -p "$corpus" "$artifacts"
cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
fuzzer=$(realpath "$fuzzer") corpus=$(realpath "$corpus") artifacts=$(realpath "$artifacts")
# With -jobs, libFuzzer writes each job's log (fuzz-N.log) to the working folder: beside the findings.
cd "$artifacts"
# -close_fd_mask=2: the loaders' one-line messages stay off; libFuzzer's and the sanitizers'
# reports still come through.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -close_fd_mask=2 \
  -artifact_prefix="$artifacts"/ -print_final_stats=1 "$@" "$corpus"
