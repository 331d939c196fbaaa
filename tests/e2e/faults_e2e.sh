#!/usr/bin/env bash
# End to end: every way a person ends the show (Escape, closing the window, SIGINT, SIGTERM)
# in every part of it (the title's fade, the show, the menu, a transition, the viewer) exits 0;
# a window destroyed by another client ends the show as a close does; a display that goes away
# ends it with one line and exit code 3.
# Usage: faults_e2e.sh PICSHOW KIT
set -euo pipefail

picshow=$(realpath "$1")
kit=$(realpath "$2")
source "$(dirname "$0")/e2e_lib.sh"
start_virtual_screen

# Whether a frame after the first `skip` was clearly darker than `colour`, but not black.
dimmed_after() {
  local skip=$1 bright seen value
  bright=$(level "$2")
  while read -r seen; do
    value=$(level "$seen")
    [ "$value" -lt $((bright - 40)) ] && [ "$value" -ge 8 ] && return 0
  done < <(colours_after "$skip")
  return 1
}

# A frame after the first `skip` partly bright, as in a fade.
fading_after() {
  local seen value
  while read -r seen; do
    value=$(level "$seen")
    [ "$value" -ge 8 ] && return 0
  done < <(colours_after "$1")
  return 1
}

# Brings a fresh show to `state`.
reach() {
  start_show SDL_AUDIODRIVER=dummy
  wait_until "$deadline_s" fading_after 0 || fail "$1: the title did not begin to fade in"
  [ "$1" = title-fade ] && return
  wait_until "$deadline_s" showed_after 0 "$title" || fail "$1: the title did not show"
  [ "$1" = show ] && return
  focus_show
  xdotool key space
  wait_until "$deadline_s" showed_after 0 "$menu" || fail "$1: Space did not open the menu"
  [ "$1" = menu ] && return
  local before_enter
  before_enter=$(logged_frames)
  xdotool key Return
  if [ "$1" = transition ]; then
    wait_until "$deadline_s" dimmed_after "$before_enter" "$menu" || fail "$1: Enter did not fade the menu"
    return
  fi
  wait_until "$deadline_s" showed_after "$before_enter" "$picture_2" || fail "$1: Enter did not open picture 2"
}

end_by() {
  case $1 in
    escape) focus_show && xdotool key Escape ;;
    close) "$kit" close "$(show_window)" ;;
    sigint) kill -INT "$show_pid" ;;
    sigterm) kill -TERM "$show_pid" ;;
  esac
}

for state in title-fade show menu transition viewer; do
  for way in escape close sigint sigterm; do
    reach "$state"
    end_by "$way" || fail "$state: cannot $way"
    expect_exit 0 "$way during $state"
    echo "$way during $state: exit code 0"
  done
done

# Another client destroys the window (as `xdotool windowclose` does): the show ends as on a close.
reach show
xdotool windowclose "$(show_window)"
expect_exit 0 "window destroyed by another client"

# The display goes away under the running show.
reach show
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
expect_exit 3 "display gone"
[ "$(grep -c . "$work/show.err")" -eq 1 ] && grep -q "^picshow: the display went away" "$work/show.err" ||
  fail "display gone: expected one line saying so, got: $(cat "$work/show.err")"

echo "picshow faults end to end: all checks passed"
