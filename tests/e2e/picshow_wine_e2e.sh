#!/usr/bin/env bash
# End to end on Windows' own window system and surfaces: picshow.exe under Wine on a virtual X
# screen. The .exe writes no frame log, so the kit samples the screen's centre pixel into one
# (picshow-e2e-kit watch); still pictures, the marker among them, come from screenshots.
# Exits 77 (skipped) when the .exe or Wine is not there.
# Usage: picshow_wine_e2e.sh PICSHOW.EXE KIT PREFIX_FOLDER
set -euo pipefail

[ -f "$1" ] || { echo "SKIP: no $1 (make windows builds it)"; exit 77; }
command -v wine >/dev/null || { echo "SKIP: no wine (scripts/install-deps windows installs it)"; exit 77; }
picshow=$(realpath "$1")
kit=$(realpath "$2")
launcher=(wine)
source "$(dirname "$0")/e2e_lib.sh"

# A fresh Wine prefix for each run, without the .NET and HTML engines' installers.
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
cleanup_steps+=('wineserver -k 2>/dev/null')
watch_pid=""
cleanup_steps+=('[ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null')

start_virtual_screen
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot could not create the prefix: $(tail -n 3 "$work/wineboot.log")"

# The show, and the kit writing the frame log from the screen.
start_exe() {
  start_show
  "$kit" watch "$frame_log" &
  watch_pid=$!
}

start_exe
expect_title_then_menu
xdotool key Down
wait_until "$deadline_s" menu_with_marker_at 3 || fail "Down did not move the marker from entry 2 to 3"
expect_enter_through_black "$picture_3" xdotool key Return
xdotool key Escape
expect_exit 0 "Escape"

# A folder of one's own photos as the argument, as Explorer gives a folder dragged onto the .exe:
# its title page, its first photo, and its own menu, whose first entry opens that photo again.
mine="$work/my photos"
mkdir -p "$mine"
cp "$work/show/data/$picture_file_1" "$mine/1 first.jpg"
cp "$work/show/data/$picture_file_2" "$mine/2 second.jpg"
cp "$work/show/data/sulvane.mo3" "$mine/our tune.mo3"
kill "$watch_pid" 2>/dev/null || true
start_show -- "$(winepath -w "$mine")"
"$kit" watch "$frame_log" &
watch_pid=$!
wait_until "$deadline_s" showed_after 0 "$second" || fail "the folder's first photo did not follow its title page"
focus_show
xdotool key space
wait_until "$deadline_s" centre_is "$made_menu" || fail "Space did not open the folder's own menu"
expect_enter_through_black "$second" xdotool key Return
xdotool key Escape
expect_exit 0 "Escape in the folder's show"

# No display reachable: exit code 1. A new Wine server, so that no process keeps the screen.
wineserver -k 2>/dev/null || true
start_show DISPLAY="$(free_display)"
expect_exit 1 "no display"

echo "picshow.exe under Wine end to end: all checks passed"
