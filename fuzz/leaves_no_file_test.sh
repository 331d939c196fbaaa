#!/usr/bin/env bash
# Checks that a fuzz target leaves no file behind however its run ends: at its time limit, stopped
# by Ctrl-C or SIGTERM (libFuzzer then ends the process without its static destructors), or killed
# as by a crash. The run's temporary folder (TMPDIR) is the test's own, and must stay empty.
# (A SIGSEGV sent from outside would stand for a crash, but it may land while libFuzzer runs its
# symbolizer, whose report then never ends.)
# Usage: leaves_no_file_test.sh FUZZER SEEDS
set -euo pipefail
fuzzer=$(realpath "$1") seeds=$(realpath "$2")
work=$(mktemp -d)
fuzzer_pid=""
cleanup() {
  [ -z "$fuzzer_pid" ] || kill -KILL "$fuzzer_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
deadline_s=300  # loading the seeds under the sanitizers, with both cores busy

# One run that ends by `ending`: time-limit, or a signal's name once the run has loaded its seeds
# and is mutating them. Its corpus and findings go to folders of the run's own.
run_and_end() {
  local ending=$1 run="$work/$1" waited=0
  mkdir -p "$run/tmp" "$run/corpus" "$run/findings"
  cp "$seeds"/* "$run/corpus/"
  local limit=$([ "$ending" = time-limit ] && echo 1 || echo "$deadline_s")
  # A job of its own, so that SIGINT is not ignored as in a background job of a script.
  set -m
  TMPDIR="$run/tmp" "$fuzzer" -max_total_time="$limit" -artifact_prefix="$run/findings/" \
    "$run/corpus" >"$run/log" 2>&1 &
  fuzzer_pid=$!
  set +m
  if [ "$ending" != time-limit ]; then
    until grep -q "INITED" "$run/log"; do
      kill -0 "$fuzzer_pid" 2>/dev/null || fail "$ending: the fuzzer ended early: $(tail -5 "$run/log")"
      [ $((waited += 1)) -le $((deadline_s * 10)) ] || fail "$ending: the fuzzer did not start in $deadline_s s"
      sleep 0.1
    done
    kill -"$ending" "$fuzzer_pid"
  fi
  waited=0
  while kill -0 "$fuzzer_pid" 2>/dev/null; do
    [ $((waited += 1)) -le $((deadline_s * 10)) ] || fail "$ending: the fuzzer still runs after $deadline_s s"
    sleep 0.1
  done
  wait "$fuzzer_pid" || true
  fuzzer_pid=""
  local left
  left=$(find "$run/tmp" -mindepth 1)
  [ -z "$left" ] || fail "$ending: left behind: $left"
  echo "$ending: nothing left behind"
}

for ending in time-limit INT TERM KILL; do
  run_and_end "$ending"
done
