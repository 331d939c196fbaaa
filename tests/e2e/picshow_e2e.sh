#!/usr/bin/env bash
# End to end: the show from the title through the menu and the viewer, keys, a click, focus,
# sound or none, the ways it ends, and a missing display.
# Usage: picshow_e2e.sh PICSHOW KIT
set -euo pipefail

picshow=$(realpath "$1")
kit=$(realpath "$2")
source "$(dirname "$0")/e2e_lib.sh"
start_virtual_screen

# The show with sound on SDL's dummy device: title, timeline, menu, viewer, Escape.
start_show SDL_AUDIODRIVER=dummy
expect_title_then_menu
# Each press, held for about 50 ms (several frames), is one step.
xdotool key --delay 100 Down Down Down
wait_until "$deadline_s" menu_with_marker_at 5 || fail "three presses of Down did not move the marker from 2 to 5"
# A press while the show has no focus is not replayed when the focus comes back.
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 '' 2>/dev/null)"
xdotool key Down
focus_show
xdotool key Down
wait_until "$deadline_s" menu_with_marker_at 6 || fail "a press made without the focus moved the marker"
# Enter held for seconds, past the desktop's auto-repeat delay: one transition, through black.
expect_enter_through_black "$picture_6" xdotool keydown Return
sleep 2
xdotool keyup Return
! showed_after "$(logged_frames_until_first "$before_enter" "$picture_6")" "$menu" ||
  fail "Enter held down went back to the menu"
# The viewer's picture stands still, and is presented no more; a window over it that goes away
# again exposes the show, which presents the picture again at once.
xlogo -geometry 200x160+220+160 &
cover_pid=$!
wait_until "$deadline_s" eval '! centre_is "$picture_6"' || fail "the window over the show did not cover it"
kill "$cover_pid"
wait "$cover_pid" || true
wait_until "$deadline_s" centre_is "$picture_6" || fail "the picture was not presented again after an expose"
xdotool key Escape
expect_exit 0 "Escape"

# Without a sound device the music still drives the show, on the clock. Without the focus the
# show draws nothing, so the title stays on the screen past its order; with the focus back the
# second picture shows. A close request ends the show.
start_show SDL_AUDIODRIVER=none-such
started=$(now_ms)
wait_until "$deadline_s" centre_is "$title" || fail "the title did not show without sound"
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 '' 2>/dev/null)"
while [ "$(now_ms)" -lt $((started + 5500)) ]; do
  centre_is "$title" || fail "the show drew while it had no focus"
done
focus_show
wait_until "$deadline_s" centre_is "$second" || fail "the second picture did not follow the title without sound"
[ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line about the missing sound device"
"$kit" close "$(show_window)" || fail "cannot send the close request"
expect_exit 0 "close request"

# SIGTERM is an orderly end too. Here ALSA has no such card, and the Wayland client no runtime
# folder: their own lines stay off the terminal, where picshow's one line says what happened.
start_show SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR="$work/none-such"
wait_until "$deadline_s" centre_is "$title" || fail "the title did not show"
kill -TERM "$show_pid"
expect_exit 0 "SIGTERM"
[ "$(grep -vc '^picshow: ' "$work/show.err")" -eq 0 ] || fail "lines not from picshow on stderr"
[ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line about the missing sound card"

# --help answers without a display.
help=$(DISPLAY= "$picshow" --help) || fail "--help: exit code $?"
[[ "$help" == "usage: picshow "* ]] || fail "--help printed: $help"

# --window: a window of 640x480 whose picture keeps its aspect when the window is resized, where
# a click opens the menu's entry under it; F11 makes it full screen.
start_show SDL_AUDIODRIVER=dummy -- --window
wait_until "$deadline_s" centre_is "$title" || fail "--window: the title did not show"
eval "$(xdotool getwindowgeometry --shell "$(show_window)")"
[ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 480 ] || fail "--window: a window of ${WIDTH}x$HEIGHT"
xdotool windowsize --sync "$(show_window)" 320 480
# The pictures are of one colour each, and the show moves on from the title while the test is slow:
# whichever picture shows, it fills the window's middle and nothing beside it.
letterboxed() { read -r top middle right <<<"$(colours_at 160 40 160 240 480 240)" &&
  near "$top" 000000 && ! near "$middle" 000000 && near "$right" 000000; }
wait_until "$deadline_s" letterboxed || fail "--window: a narrow window does not show the picture letterboxed"
# A click on the menu's entry 4 in that window, where the frame shows at half its size from row
# 120: picture 4 opens.
focus_show
xdotool key space
middle_is() { near "$(colours_at 160 240)" "$1"; }
wait_until "$deadline_s" middle_is "$menu" || fail "--window: Space did not open the menu"
xdotool mousemove --window "$(show_window)" 200 $((120 + marker_row_4 / 2)) click 1
wait_until "$deadline_s" middle_is "$picture_4" || fail "--window: a click on entry 4 of the scaled menu did not open picture 4"
xdotool key F11
full_screen() { read -r top right middle <<<"$(colours_at 320 40 600 240 320 240)" &&
  ! near "$middle" 000000 && near "$top" "$middle" && near "$right" "$middle"; }
wait_until "$deadline_s" full_screen || fail "F11 did not make the show full screen"
xdotool key Escape
expect_exit 0 "--window, Escape"
[ ! -s "$work/show.err" ] || fail "--window: picshow said something"

# A show of 40 photos of one's own: its made menu holds two columns a page, where Right steps a
# column, PageDown a page (to the last photo), Left a column back and PageUp a page back (to the
# first). The marker starts on the first photo's entry.
forty=$work/forty
mkdir -p "$forty"
cp "$work/show/data/sulvane.mo3" "$forty/"
for photo in $(seq 1 40); do cp "$work/show/data/$picture_file_1" "$forty/$photo.jpg"; done
start_show SDL_AUDIODRIVER=dummy -- "$forty"
# Keys pressed while the photos load are forgotten: Space once the first photo shows.
wait_until "$deadline_s" centre_is "$second" || fail "40 photos: the first photo did not show"
focus_show
xdotool key space
wait_until "$deadline_s" made_marker_at 0 || fail "40 photos: Space did not open the made menu on the first entry"
for step in "Right 16" "Page_Down 39" "Left 23" "Page_Up 0"; do
  read -r key index <<<"$step"
  xdotool key "$key"
  wait_until "$deadline_s" made_marker_at "$index" || fail "40 photos: $key did not move the marker to entry $((index + 1))"
done
xdotool key Escape
expect_exit 0 "40 photos, Escape"

# A show of one's own is made at the screen's size, an odd one here, and the X server takes each
# frame from the frame's own memory: the 640x480 pictures stand 1:1 in the middle (from column 1
# and row 3), black around them to the last column and row, whichever picture shows. (The test
# module's patterns are too short for whole fades, which picshow says.)
start_virtual_screen 643x487
own=$work/own
mkdir -p "$own"
cp "$work/show/data/sulvane.mo3" "$own/"
cp "$work/show/data/$picture_file_1" "$own/a.jpg"
cp "$work/show/data/$picture_file_2" "$own/b.jpg"
start_show SDL_AUDIODRIVER=dummy -- "$own"
in_place() { read -r first last middle outside1 outside2 outside3 <<<"$(colours_at 1 3 640 482 320 240 0 2 641 483 642 486)" &&
  [ "$(level "$middle")" -ge 64 ] && near "$first" "$middle" && near "$last" "$middle" &&
  near "$outside1" 000000 && near "$outside2" 000000 && near "$outside3" 000000; }
wait_until "$deadline_s" in_place || fail "643x487: the picture is not where the frame has it"
xdotool key Escape
expect_exit 0 "643x487, Escape"
[ "$(grep -vc "too short for a picture" "$work/show.err")" -eq 0 ] || fail "643x487: picshow said: $(cat "$work/show.err")"
# In a window made at 400x300, then narrowed to 200x300, the frame is scaled from its own
# memory: a 200x150 picture in the window's middle, black above and below it.
start_show SDL_AUDIODRIVER=dummy -- --window --size 400x300 "$own"
wait_until "$deadline_s" has_visible_window || fail "--size 400x300: no window"
xdotool windowsize --sync "$(show_window)" 200 300
scaled() {
  eval "$(xdotool getwindowgeometry --shell "$(show_window)")"
  read -r top middle bottom <<<"$(colours_at $((X + 100)) $((Y + 40)) $((X + 100)) $((Y + 150)) $((X + 100)) $((Y + 260)))" &&
    [ "$(level "$middle")" -ge 64 ] && near "$top" 000000 && near "$bottom" 000000
}
wait_until "$deadline_s" scaled || fail "--size 400x300 narrowed: the picture is not scaled into the window's middle"
xdotool key Escape
expect_exit 0 "--size 400x300, Escape"
start_virtual_screen

# No display reachable: exit code 1, with a short reason. An empty SDL_VIDEODRIVER names no driver.
for video_driver in "" "SDL_VIDEODRIVER="; do
  start_show DISPLAY="$(free_display)" SDL_AUDIODRIVER=dummy $video_driver
  expect_exit 1 "no display ($video_driver)"
  lines=$(wc -l <"$work/show.err")
  [ "$lines" -ge 1 ] && [ "$lines" -le 2 ] || fail "no display ($video_driver): $lines lines on stderr, expected one or two"
  grep -q "picshow-capture renders the show" "$work/show.err" || fail "no display ($video_driver): no word of picshow-capture"
done

echo "picshow end to end: all checks passed"
