#!/usr/bin/env bash
# picshow-capture's speed, as multiples of real time: 60 s of the default show at 60 frames a
# second into a .y4m on tmpfs (/dev/shm) and into an .mp4 (x264, preset and quality as
# tools/capture/media_out.cpp states them). Each figure is the median of 3 runs; "wall" counts
# elapsed time, "cpu" the processor time of picshow-capture and ffmpeg together, which a busy
# machine inflates less. Prints one line a figure: what, value, target, verdict.
# Usage: bench/capture_speed.sh [BUILD_DIR]   (default build/release)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$source_dir/build/release}")
capture=$build/tools/picshow-capture
seconds=60
work=$(mktemp -d /dev/shm/picshow-capture-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/tools/picshow-demo-data" --data "$work/data" >/dev/null

# One run: "WALL CPU" in seconds.
run_once() {
  local out=$1 TIMEFORMAT="%R %U %S"
  { time "$capture" --data "$work/data" --out "$work/$out" --fps 60 --duration "$seconds" 2>/dev/null; } \
    2>"$work/time"
  rm -f "$work/$out" "$work"/*.wav
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/time"
}

median() { sort -g | sed -n 2p; }

report() {
  local what=$1 out=$2 target=$3 runs wall cpu
  runs=$(for _ in 1 2 3; do run_once "$out"; done)
  wall=$(cut -d' ' -f1 <<<"$runs" | median)
  cpu=$(cut -d' ' -f2 <<<"$runs" | median)
  for kind in wall cpu; do
    local used=$wall
    [ "$kind" = cpu ] && used=$cpu
    awk -v what="$what ($kind)" -v s="$seconds" -v used="$used" -v target="$target" 'BEGIN {
      speed = s / used
      verdict = (speed >= target) ? "ok" : "MISSED"
      printf "  %-46s %9.1fx  >= %sx %s\n", what, speed, target, verdict }'
  done
}

report "capture .y4m into tmpfs, 60 fps" show.y4m 30
report "capture .mp4 (x264 ultrafast, crf 16), 60 fps" show.mp4 8
