#!/usr/bin/env bash
# A new user's path with the Debian package, on a virtual X screen: `apt install` it, open a
# folder of photos with the desktop entry (gio launch, as a file manager's "Open with" does),
# see the show and its window's name and icon, quit with Escape; start it from the menu with no
# folder, where it plays the installed default show; `apt remove` it. The system's /usr, /etc
# and /var are overlaid in a mount namespace of the test's own, so apt and dpkg really install
# and remove the package while the machine keeps none of it. Exit code 77 (skipped) where that
# namespace cannot be had (not root, no overlay file system).
# Usage: new_user_path.sh DEB KIT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
deb=$(realpath "$1")
kit=$(realpath "$2")

if [ "${NEW_USER_INSIDE:-}" != 1 ]; then
  layers=$(mktemp -d)
  trap 'rm -rf "$layers"' EXIT
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
  NEW_USER_INSIDE=1 NEW_USER_LAYERS=$layers unshare --mount --propagation private bash "$0" "$deb" "$kit"
  exit
fi

for tree in usr etc var; do
  mkdir -p "$NEW_USER_LAYERS/$tree/upper" "$NEW_USER_LAYERS/$tree/work"
  mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$NEW_USER_LAYERS/$tree/upper,workdir=$NEW_USER_LAYERS/$tree/work" "/$tree" ||
    { echo "SKIP: no overlay of /$tree in a mount namespace"; exit 77; }
done

picshow=/usr/bin/picshow
source "$here/../e2e/e2e_lib.sh"
entry=/usr/share/applications/picshow.desktop

dpkg-query -W picshow >/dev/null 2>&1 && fail "picshow is installed already"
DEBIAN_FRONTEND=noninteractive apt install -y "$deb" >"$work/apt.log" 2>&1 || fail "apt install: $(tail -n 5 "$work/apt.log")"
[ -x "$picshow" ] && [ -f "$entry" ] || fail "the package installed no picshow or no desktop entry"

start_virtual_screen
"$kit" data "$work/photos"
mkdir -p "$work/home"
export HOME=$work/home

# The show's window on the virtual screen, once it is there; show_pid becomes its process.
find_show() {
  local window
  window=$(xdotool search --onlyvisible --class picshow 2>/dev/null | head -n1)
  [ -n "$window" ] || return 1
  show_pid=$(xprop -id "$window" _NET_WM_PID | awk '{print $3}')
}
launch() {
  rm -f "$work/show.err"
  watch_screen
  (cd "$HOME" && SDL_AUDIODRIVER=dummy gio launch "$entry" "$@" 2>"$work/show.err")
  wait_until "$deadline_s" find_show || fail "gio launch $entry $*: no picshow window"
}
quit() {
  xdotool key Escape
  wait_until "$deadline_s" eval '! kill -0 "$show_pid" 2>/dev/null' || fail "picshow did not end on Escape"
  show_pid=""
}

launch "$work/photos"
expect_title_then_menu
window=$(show_window)
[ "$(xprop -id "$window" WM_CLASS)" = 'WM_CLASS(STRING) = "picshow", "picshow"' ] || fail "WM_CLASS: $(xprop -id "$window" WM_CLASS)"
# xprop draws the icon and names its size: "Icon (64 x 64):".
icon=$(xprop -id "$window" _NET_WM_ICON)
[[ "$icon" == *"Icon (64 x 64)"* ]] || fail "no window icon: ${icon:0:200}"
quit

# From the menu: no folder, a home without data/: the installed default show, without a line.
bright() {
  local colour
  colour=$(last_colour)
  [ -n "$colour" ] && [ "$(level "$colour")" -gt 64 ]
}
launch
wait_until "$deadline_s" bright || fail "the default show showed nothing"
quit
! grep -q "^picshow:" "$work/show.err" || fail "the default show: $(cat "$work/show.err")"

DEBIAN_FRONTEND=noninteractive apt remove -y picshow >"$work/apt.log" 2>&1 || fail "apt remove: $(tail -n 5 "$work/apt.log")"
[ ! -e "$picshow" ] && [ ! -e /usr/share/picshow ] && [ ! -e "$entry" ] || fail "apt remove left picshow's files"
echo "new user: installed, opened a folder and the default show from the desktop entry, quit, removed"
