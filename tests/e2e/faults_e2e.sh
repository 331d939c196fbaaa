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
    reach "$state" SDL_AUDIODRIVER=dummy
    end_by "$way" || fail "$state: cannot $way"
    expect_exit 0 "$way during $state"
    echo "$way during $state: exit code 0"
  done
done

# Another client destroys the window (as `xdotool windowclose` does): the show ends as on a close.
reach show SDL_AUDIODRIVER=dummy
xdotool windowclose "$(show_window)"
expect_exit 0 "window destroyed by another client"

# The display goes away under the running show.
reach show SDL_AUDIODRIVER=dummy
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
expect_exit 3 "display gone"
[ "$(grep -c . "$work/show.err")" -eq 1 ] && grep -q "^picshow: the display went away" "$work/show.err" ||
  fail "display gone: expected one line saying so, got: $(cat "$work/show.err")"

echo "picshow faults end to end: all checks passed"
