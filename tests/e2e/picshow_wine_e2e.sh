#!/usr/bin/env bash
# End to end on Windows' own window system and surfaces: picshow.exe under Wine on a virtual X
# screen of the show's own size under a window manager, as a user has it, and on a larger screen
# that cannot switch to that size (Xvfb has no mode switching), where the show runs in the
# screen's own mode with its frame centred. It is judged from the screen as the desktop test is.
# Exits 77 (skipped) when the .exe or Wine is not there.
# Usage: picshow_wine_e2e.sh PICSHOW.EXE KIT PREFIX_FOLDER
set -euo pipefail

[ -f "$1" ] || { echo "SKIP: no $1 (make windows builds it)"; exit 77; }
command -v wine >/dev/null || { echo "SKIP: no wine (scripts/install-deps windows installs it)"; exit 77; }
picshow=$(realpath "$1")
kit=$(realpath "$2")
launcher=(wine)
source "$(dirname "$0")/e2e_lib.sh"
title_fade_in_shown=0

# A fresh Wine prefix for each run, without the .NET and HTML engines' installers. The Wine
# server makes its folder (wine-XXXXXX/server-DEVICE-INODE) in TMPDIR and leaves it there: the
# test's own, which goes with the work folder once the server has ended.
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$work/tmp
rm -rf "$WINEPREFIX"
mkdir -p "$TMPDIR"
cleanup_steps+=('wineserver -k 2>/dev/null; wineserver -w 2>/dev/null')

# A new screen for the next show, and a new Wine server, so that nothing of the last screen stays.
window_manager_pid=""
cleanup_steps+=('[ -n "$window_manager_pid" ] && kill "$window_manager_pid" 2>/dev/null')
use_screen() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ -z "$window_manager_pid" ] || kill "$window_manager_pid" 2>/dev/null || true
  window_manager_pid=""
  start_virtual_screen "$1"
}

start_window_manager() {
  openbox --sm-disable --startup "touch $work/window-manager-started" >"$work/openbox.log" 2>&1 &
  window_manager_pid=$!
  wait_until "$deadline_s" test -f "$work/window-manager-started" || fail "openbox did not start"
}

# press_for SECONDS KEY: one press of KEY, held that long (by one process, so that a busy machine
# does not stretch it past the auto-repeat delay).
press_for() { xdotool keydown "$2" sleep "$1" keyup "$2"; }

# The menu entry that the marker stands on, for a failure's message.
marker_entry() {
  local entry
  for entry in $(seq 2 12); do marker_at "$entry" && echo "entry $entry" && return; done
  echo "no entry"
}

# shows_at COLOUR X Y...: whether one screenshot shows COLOUR at every point.
shows_at() {
  local colour=$1 seen
  shift
  for seen in $(colours_at "$@"); do near "$seen" "$colour" || return 1; done
}

# Another program's window, to take the focus from the show.
other_window() { xdotool search --onlyvisible --class xlogo 2>/dev/null | head -n1; }
has_other_window() { [ -n "$(other_window)" ]; }
start_other_window() {
  xlogo -geometry 50x50+0+0 >/dev/null 2>&1 &
  cleanup_steps+=("kill $! 2>/dev/null")
  wait_until "$deadline_s" has_other_window || fail "xlogo did not show"
}

# The keys as on Linux: a short press is one step, wherever else the keyboard is read; a held
# Down repeats; a held Enter acts once. From the menu with the marker on entry `from`.
expect_exact_keys() {
  local from=$1 entry
  # One press at a time: two presses between two frames count once, as two between two queries.
  for entry in $((from + 1)) $((from + 2)) $((from + 3)); do
    press_for 0.03 Down
    wait_until "$deadline_s" menu_with_marker_at "$entry" ||
      fail "a press of 30 ms did not move the marker to entry $entry ($(marker_entry))"
  done
  xdotool keydown Down
  wait_until "$deadline_s" menu_with_marker_at 12 || fail "Down held did not repeat to the last entry"
  xdotool keyup Down
  expect_enter_through_black "$picture_12" xdotool keydown Return
  sleep 2  # held past the desktop's auto-repeat delay
  xdotool keyup Return
  ! showed_after "$(logged_frames_until_first "$before_enter" "$picture_12")" "$menu" ||
    fail "Enter held down went back to the menu"
}

# Another program's window takes the focus, gets a press of Down, and gives the focus back through
# the window manager: the press does not count. The marker stands on entry 2.
expect_press_elsewhere_ignored() {
  local show other
  show=$(show_window)
  start_other_window
  other=$(other_window)
  xdotool windowactivate --sync "$other"
  press_for 0.03 Down
  xdotool windowactivate --sync "$show"
  press_for 0.03 Down
  wait_until "$deadline_s" menu_with_marker_at 3 ||
    fail "the marker is not one entry on after a press elsewhere and one here ($(marker_entry))"
}

use_screen 640x480
start_window_manager
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot could not create the prefix: $(tail -n 3 "$work/wineboot.log")"
start_show
expect_title_then_menu
expect_press_elsewhere_ignored
expect_exact_keys 3
xdotool key Escape
expect_exit 0 "Escape"

# A folder of one's own photos as the argument, as Explorer gives a folder dragged onto the .exe:
# its title page, its first photo, and its own menu, whose first entry opens that photo again.
mine="$work/my photos"
mkdir -p "$mine"
cp "$work/show/data/$picture_file_1" "$mine/1 first.jpg"
cp "$work/show/data/$picture_file_2" "$mine/2 second.jpg"
cp "$work/show/data/sulvane.mo3" "$mine/our tune.mo3"
start_show -- "$(winepath -w "$mine")"
wait_until "$deadline_s" showed_after 0 "$second" || fail "the folder's first photo did not follow its title page"
focus_show
xdotool key space
wait_until "$deadline_s" centre_is "$made_menu" || fail "Space did not open the folder's own menu"
expect_enter_through_black "$second" xdotool key Return
xdotool key Escape
expect_exit 0 "Escape in the folder's show"

# Started from a folder without data/, as from a shortcut: the show in data/ beside the .exe, as
# make dist's zip has it.
mkdir -p "$work/unpacked" "$work/elsewhere"
cp "$picshow" "$work/unpacked/" && cp -r "$work/show/data" "$work/unpacked/"
built=$picshow
picshow=$work/unpacked/picshow.exe show_folder=$work/elsewhere
start_show
wait_until "$deadline_s" showed_after 0 "$title" || fail "from another folder: the title beside the .exe did not show"
focus_show
xdotool key Escape
expect_exit 0 "Escape from another folder"
picshow=$built
unset show_folder

# A screen larger than the frame, without its mode: full screen all the same, the frame centred
# on black, where a click finds its place in the frame. A window destroyed by another program
# ends the show as a close request does. Without a window manager the keyboard follows the
# pointer, which rests on the show, and the show is given no focus of its own: where it has that
# focus, Wine itself ends the process when the window is destroyed (an X error, exit code 1), as
# it takes the lost focus first.
use_screen 1280x1024
focus_show() { :; }
start_show
expect_title_then_menu
read -r corner edge <<<"$(colours_at 0 0 $((frame_left - 1)) $((frame_top + 240)))"
near "$corner" 000000 && near "$edge" 000000 || fail "the screen around the frame is not black ($corner, $edge)"
expect_exact_keys 2
# Clicks at the screen's points of the centred frame: one on the picture leads back to the menu,
# one on entry 5 opens picture 5.
xdotool mousemove $((frame_left + 320)) $((frame_top + 240)) click 1
wait_until "$deadline_s" menu_with_marker_at 12 || fail "a click on the picture did not lead back to the menu ($(marker_entry))"
expect_enter_through_black "$picture_5" xdotool mousemove $((frame_left + 400)) $((frame_top + marker_row_5)) click 1
xdotool windowclose "$(show_window)"
expect_exit 0 "the window destroyed by another program"

# The folder's show on the larger screen is made at the screen's size: its menu page spans the
# screen (a 640x480 frame leaves the sides black). With --size 800x600 it is made at that size,
# centred on black.
expect_own_menu_spans() {
  local inside=("$1" 512 640 512 "$2" 512)
  wait_until "$deadline_s" centre_is "$second" || fail "$3: the folder's first photo did not show"
  xdotool key space
  wait_until "$deadline_s" shows_at "$made_menu" "${inside[@]}" ||
    fail "$3: the folder's menu does not span the frame ($(colours_at "${inside[@]}"))"
}
start_show -- "$(winepath -w "$mine")"
expect_own_menu_spans 4 1275 "at the screen's size"
xdotool key Escape
expect_exit 0 "Escape in the folder's show at the screen's size"
start_show -- --size 800x600 "$(winepath -w "$mine")"
expect_own_menu_spans 244 1035 "--size 800x600"
shows_at 000000 235 512 1044 512 || fail "the screen around the 800x600 frame is not black ($(colours_at 235 512 1044 512))"
xdotool key Escape
expect_exit 0 "Escape in the folder's show at --size 800x600"

# No display reachable: exit code 1, with the reason.
use_screen 640x480
start_show DISPLAY="$(free_display)"
expect_exit 1 "no display"
grep -q "cannot set up the display" "$work/show.err" || fail "no display: no reason given"

echo "picshow.exe under Wine end to end: all checks passed"
