#!/usr/bin/env bash
# End to end: the real picshow on a virtual 640x480 X screen without a window manager, driven
# by synthetic key presses and watched through screenshots.
# Usage: picshow_e2e.sh PICSHOW KIT
set -euo pipefail

picshow=$(realpath "$1")
kit=$(realpath "$2")

# The colours that `kit data` gives the pictures, as rrggbb.
title=e0c0a0 second=40c0e0 fourth=e0a030 menu=3070e0 marker=ffffbf

work=$(mktemp -d)
xvfb_pid=""
show_pid=""

cleanup() {
  [ -n "$show_pid" ] && kill -KILL "$show_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/show.err" ] && sed 's/^/  picshow: /' "$work/show.err" >&2
  exit 1
}

now_ms() { date +%s%3N; }

# ---- observing the screen ----

# The colours at the given x y pairs of a fresh screenshot.
colours_at() {
  xwd -root -silent >"$work/shot.xwd"
  "$kit" pixels "$work/shot.xwd" "$@"
}

channel() { echo $((16#${1:$2:2})); }

# Whether two colours differ by at most `tolerance` in every channel (JPEG rounding).
near() {
  local a=$1 b=$2 tolerance=${3:-12} offset difference
  for offset in 0 2 4; do
    difference=$(($(channel "$a" $offset) - $(channel "$b" $offset)))
    [ ${difference#-} -le "$tolerance" ] || return 1
  done
}

# The brightest channel of a colour.
level() {
  local best=0 offset value
  for offset in 0 2 4; do
    value=$(channel "$1" $offset)
    [ "$value" -gt "$best" ] && best=$value
  done
  echo "$best"
}

centre() { colours_at 320 240; }

# Polls `condition` (a command) until it succeeds or `seconds` pass.
wait_until() {
  local seconds=$1 deadline
  shift
  deadline=$(($(now_ms) + seconds * 1000))
  until "$@"; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

centre_is() { near "$(centre)" "$1"; }

# The 6x6 marker square of menu entry `entry` (its centre row 24 entry + 20, column 90) in the
# marker colour, and the pixels just outside it in the menu's.
marker_at() {
  local entry=$1 row column coordinates=() colours
  row=$((24 * entry + 20))
  for ((y = row - 3; y <= row + 2; y++)); do
    for ((x = 87; x <= 92; x++)); do coordinates+=("$x" "$y"); done
  done
  coordinates+=(86 "$row" 93 "$row" 90 $((row - 4)) 90 $((row + 3)))
  read -ra colours <<<"$(colours_at "${coordinates[@]}")"
  for ((i = 0; i < 36; i++)); do [ "${colours[i]}" = "$marker" ] || return 1; done
  for ((i = 36; i < 40; i++)); do near "${colours[i]}" "$menu" || return 1; done
}

menu_with_marker_at() { centre_is "$menu" && marker_at "$1"; }

# ---- running the show ----

start_show() {
  rm -f "$work/show.err"
  (cd "$work/show" && exec env "$@" "$picshow" 2>"$work/show.err") &
  show_pid=$!
}

# Waits up to `seconds` for the show to end; fails unless its exit code is `expected`.
expect_exit() {
  local expected=$1 seconds=$2 what=$3 deadline code=0
  deadline=$(($(now_ms) + seconds * 1000))
  while kill -0 "$show_pid" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$what: picshow still runs after $seconds s"
    sleep 0.02
  done
  wait "$show_pid" || code=$?
  show_pid=""
  [ "$code" -eq "$expected" ] || fail "$what: exit code $code, expected $expected"
}

visible_window() { xdotool search --onlyvisible --pid "$show_pid" 2>/dev/null | head -n1; }
has_visible_window() { [ -n "$(visible_window)" ]; }

show_window() {
  wait_until 10 has_visible_window || fail "no visible window"
  visible_window
}

focus_show() { xdotool windowfocus --sync "$(show_window)"; }

# The title fades in: a partly bright title first, then the full one.
check_title_fades_in() {
  local partial=0 colour value deadline
  deadline=$(($(now_ms) + 8000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    colour=$(centre)
    value=$(level "$colour")
    if near "$colour" "$title"; then
      [ "$partial" -eq 1 ] && return 0
      fail "the title was at full brightness without a fade-in"
    fi
    [ "$value" -ge 32 ] && [ "$value" -le 192 ] && partial=1
  done
  fail "the title did not fade in (last colour $colour)"
}

# Enter leaves the menu through black to the chosen picture.
check_fade_through_black() {
  local darkest=255 colour value deadline
  deadline=$(($(now_ms) + 8000))
  xdotool key Return
  while [ "$(now_ms)" -lt "$deadline" ]; do
    colour=$(centre)
    value=$(level "$colour")
    [ "$value" -lt "$darkest" ] && darkest=$value
    if near "$colour" "$fourth"; then
      [ "$darkest" -lt 48 ] && return 0
      fail "the chosen picture came without a fade through black (darkest level $darkest)"
    fi
  done
  fail "Enter did not show the chosen picture (last colour $colour)"
}

# ---- the virtual screen ----

Xvfb -displayfd 3 -screen 0 640x480x24 -br -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
# A session's runtime folder, without which the Wayland library complains on stderr.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$kit" data "$work/show/data" || fail "no test data"

# The show with sound on SDL's dummy device: title, timeline, menu, viewer, Escape.
start_show SDL_AUDIODRIVER=dummy
check_title_fades_in
wait_until 8 centre_is "$second" || fail "the second picture did not follow the title with the music"
focus_show
xdotool key space
wait_until 5 menu_with_marker_at 2 || fail "Space did not open the menu with the marker on entry 2"
xdotool key Down
wait_until 5 menu_with_marker_at 3 || fail "Down did not move the marker to entry 3"
check_fade_through_black
xdotool key Escape
expect_exit 0 5 "Escape"

# Without a sound device the music still drives the show, on the clock. Without the focus the
# show draws nothing, so the title stays on the screen past its order; with the focus back the
# second picture shows. A close request ends the show.
start_show SDL_AUDIODRIVER=none-such
started=$(now_ms)
wait_until 5 centre_is "$title" || fail "the title did not show without sound"
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 '' 2>/dev/null)"
while [ "$(now_ms)" -lt $((started + 5500)) ]; do
  centre_is "$title" || fail "the show drew while it had no focus"
done
focus_show
wait_until 3 centre_is "$second" || fail "the second picture did not follow the title without sound"
[ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line about the missing sound device"
"$kit" close "$(show_window)" || fail "cannot send the close request"
expect_exit 0 5 "close request"

# SIGTERM is an orderly end too.
start_show SDL_AUDIODRIVER=dummy
wait_until 5 centre_is "$title" || fail "the title did not show"
kill -TERM "$show_pid"
expect_exit 0 5 "SIGTERM"

# No display reachable: exit code 1 at once, with a short reason.
free_display=$((${DISPLAY#:} + 1))
while [ -e "/tmp/.X11-unix/X$free_display" ] || [ -e "/tmp/.X$free_display-lock" ]; do free_display=$((free_display + 1)); done
start_show DISPLAY=":$free_display" SDL_AUDIODRIVER=dummy
expect_exit 1 3 "no display"
lines=$(wc -l <"$work/show.err")
[ "$lines" -ge 1 ] && [ "$lines" -le 2 ] || fail "no display: $lines lines on stderr, expected one or two"

echo "picshow end to end: all checks passed"
