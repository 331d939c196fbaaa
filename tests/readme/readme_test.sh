#!/usr/bin/env bash
# Every command block of the README, as written and in order, in a fresh clone of the
# repository: what a new user types. The system's /usr, /etc and /var and the home folder
# are overlaid in a mount namespace of the test's own, so `sudo make install`, ~/myshow
# and the rest really happen while the machine keeps none of it. A virtual X screen shows the
# shows; each show that starts is watched until it draws a picture, then ended with Escape, as a
# person would. A block may be marked just before it:
#   <!-- readme-test: not run: REASON -->      (make test itself: it runs this test)
#   <!-- readme-test: until stopped: CHECK --> its last command runs until stopped (a server, a
#                                              fuzzer): it runs until CHECK (below) passes, then
#                                              gets Ctrl-C
#   <!-- readme-test: long; ... -->            a block that builds for many minutes (the web page,
#                                              picshow.exe, the fuzz targets: some 25 minutes on
#                                              two busy cores): run where PICSHOW_README_LONG=1
#                                              (make test-readme), else named as not run
# Exit code 77 (skipped) where the namespace cannot be had (not root, no overlay file system).
# Usage: readme_test.sh SOURCE_DIR KIT SCRATCH_DIR (SCRATCH_DIR is emptied and removed)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(realpath "$1")
kit=$(realpath "$2")
scratch=$3

if [ "${README_TEST_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: the README's sudo make install needs root"; exit 77; }
  rm -rf "$scratch" && mkdir -p "$scratch"
  scratch=$(realpath "$scratch")
  trap 'rm -rf "$scratch"' EXIT
  README_TEST_INSIDE=1 unshare --mount --propagation private bash "$0" "$source_dir" "$kit" "$scratch"
  exit
fi

# Not /tmp: the X servers' lock files there keep two of them off one display number.
for tree in /usr /etc /var "$HOME"; do
  layer=$scratch/layers$tree
  mkdir -p "$layer/upper" "$layer/work"
  mount -t overlay overlay -o "lowerdir=$tree,upperdir=$layer/upper,workdir=$layer/work" "$tree" ||
    { echo "SKIP: no overlay of $tree in a mount namespace"; exit 77; }
done

work=$scratch/work
mkdir -p "$work"
# What the blocks leave in the temporary folder (the Wine server's folder, wine-XXXXXX) goes with
# the scratch folder.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
log=$work/block.log
fail() {
  echo "FAIL: $*" >&2
  [ -s "$log" ] && tail -n 30 "$log" | sed 's/^/  | /' >&2
  exit 1
}
source "$here/../support/wait_until.sh"

Xvfb -displayfd 3 -screen 0 640x480x24 -br -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
watcher_pid=""
stop_all() {
  [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_all EXIT
wait_until 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# The shows: a visible window of picshow (its X class: picshow, or picshow.exe under Wine)
# while the screen's centre is not black is a show that has drawn a picture. It counts once,
# and gets Escape while it has the focus until its process is gone, so that no key reaches a
# show that starts after it.
shows=$work/shows
: >"$shows"
end_show() {
  local window=$1 pid=$2 deadline=$(($(now_ms) + 60000))
  while kill -0 "$pid" 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do
    timeout 2 xdotool windowfocus --sync "$window" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && xdotool key Escape 2>/dev/null
    sleep 0.5
  done
}
watch_shows() {
  local window centre pid
  set +e +o pipefail  # a window that goes away mid-look is no failure
  while true; do
    for window in $(xdotool search --onlyvisible --classname '^picshow' 2>/dev/null); do
      pid=$(xprop -id "$window" _NET_WM_PID 2>/dev/null | awk '/= [0-9]+$/ { print $3 }')
      [ -n "$pid" ] && ! grep -q "^$pid " "$shows" || continue
      xwd -root -silent >"$work/shot.xwd" 2>/dev/null || continue
      centre=$("$kit" pixels "$work/shot.xwd" 320 240 2>/dev/null) || continue
      [ -n "$centre" ] && [ "$centre" != 000000 ] || continue
      echo "$pid $centre" >>"$shows"
      end_show "$window" "$pid"
    done
    sleep 0.2
  done
}
watch_shows &
watcher_pid=$!

# The checks of blocks that run until stopped.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export PORT=$port
served_page() {
  local listening
  listening=$(ss -Hltn "sport = :$port" | awk '{print $4}')
  [ "$listening" = "127.0.0.1:$port" ] || return 1
  # The page, and the files of the show that the block's DATA named.
  curl -fsS "http://127.0.0.1:$port/" | grep -q "<canvas" &&
    [ "$(curl -fsS "http://127.0.0.1:$port/data/files.txt" | sort)" = "$(cd ~/my-show && ls | sort)" ]
}
# A fuzzer run with -jobs writes to its job's log beside the findings.
fuzzing() { grep -qs "^#[0-9]*.*\(INITED\|NEW\|pulse\)" "$log" build/fuzz/fuzz/findings/*/fuzz-*.log; }

# A person's own photos and module, in the folder the README's first block shows.
"$kit" data "$work/made" >/dev/null
mkdir -p ~/Pictures/holiday
number=0
for photo in "$work/made"/*.jpg; do
  number=$((number + 1))
  cp "$photo" ~/Pictures/holiday/"beach $number.jpg"
done
cp "$work/made"/*.mo3 ~/Pictures/holiday/tune.mo3

git clone -q "$source_dir" "$work/clone"
cd "$work/clone"

# The blocks of README.md: "MARK<TAB>text" per line, blocks ending with a line "END".
awk '
  /^<!-- readme-test: .* -->$/ { mark = $0; sub(/^<!-- readme-test: /, "", mark); sub(/ -->$/, "", mark); next }
  /^```sh$/ { inside = 1; next }
  /^```$/ && inside { print "END"; inside = 0; mark = ""; next }
  inside { print (mark == "" ? "-" : mark) "\t" $0; next }
  { if ($0 != "") mark = "" }
' README.md >"$work/blocks"

run_block() {
  local mark=$1 text=$2 started before expected
  expected=$(grep -cE '^(make run|picshow( |$)|\(cd build/windows && wine )' <<<"$text" || true)
  before=$(wc -l <"$shows")
  echo "readme: running block:"$'\n'"$text" | sed '2,$s/^/  $ /'
  started=$(now_ms)
  if [[ "$mark" == "long;"* ]]; then
    [ "${PICSHOW_README_LONG:-}" = 1 ] || { echo "readme: long, not run (make test-readme runs it)"; return; }
    mark=${mark#long;}
    mark=${mark# }
  fi
  case "$mark" in
    "not run:"*) echo "readme: not run (${mark#not run: })"; return ;;
    "until stopped: "*)
      local check=${mark#until stopped: } commands last first
      # One command a line: a line ending in a backslash goes on in the next.
      commands=$(sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}' <<<"$text" | grep -v '^\s*$')
      last=$(tail -n1 <<<"$commands")
      first=$(head -n -1 <<<"$commands")
      [ -z "$first" ] || bash -euo pipefail -c "$first" </dev/null >"$log" 2>&1 || fail "the block failed"
      setsid bash -c "$last" </dev/null >"$log" 2>&1 &
      local runner=$!
      wait_until 600 "$check" || { kill -INT -- -"$runner" 2>/dev/null; fail "'$last' did not pass $check"; }
      kill -INT -- -"$runner" 2>/dev/null
      wait_until 30 eval '! kill -0 '"$runner"' 2>/dev/null' || kill -KILL -- -"$runner" 2>/dev/null
      wait "$runner" 2>/dev/null || true
      ;;
    *) bash -euo pipefail -c "$text" </dev/null >"$log" 2>&1 || fail "the block failed" ;;
  esac
  [ $(($(wc -l <"$shows") - before)) -eq "$expected" ] ||
    fail "the block started $expected shows; $(($(wc -l <"$shows") - before)) drew a picture and were ended"
  echo "readme: done in $((($(now_ms) - started) / 1000)) s"
}

mark="" text=""
while IFS= read -r -u 3 line; do
  if [ "$line" = END ]; then
    run_block "$mark" "$text"
    mark="" text=""
  else
    mark=${line%%$'\t'*}
    text+="${line#*$'\t'}"$'\n'
  fi
done 3<"$work/blocks"
echo "readme: every block ran as written"
