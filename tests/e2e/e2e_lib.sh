# What the end-to-end tests share: the real picshow on a virtual 640x480 X screen without a
# window manager, driven by synthetic key presses. Fades are judged from a frame log that the
# kit writes from the screen as the show runs (picshow-e2e-kit watch: a line "milliseconds
# rrggbb" each time the screen's centre pixel changes); still pictures, the marker among them,
# from screenshots. Nothing is decided by a fixed sleep: every check waits for its condition up
# to a generous deadline.
# Sourced by a test script with `picshow` and `kit` set; `launcher` may name what runs picshow,
# and `cleanup_steps` gets commands for the end.

# The colours of the test pictures and the menu's geometry, as the show and the kit know them.
eval "$("$kit" values)"
title=$picture_0 second=$picture_1

deadline_s=30  # for anything that should take a few seconds on an idle machine
work=$(mktemp -d)
xvfb_pid=""
show_pid=""
watch_pid=""

[ -v launcher ] || launcher=()
cleanup_steps=()

cleanup() {
  local step
  [ -n "$show_pid" ] && kill -KILL "$show_pid" 2>/dev/null
  stop_watch
  for step in "${cleanup_steps[@]}"; do eval "$step" || true; done
  stop_virtual_screen
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh frame log: the kit watches the screen from now on.
watch_screen() {
  stop_watch
  rm -f "$frame_log"
  "$kit" watch "$frame_log" &
  watch_pid=$!
}

# Ends the kit's watch of the screen, if one runs (it ends by itself when the screen goes).
stop_watch() {
  [ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null || true
  [ -z "$watch_pid" ] || wait "$watch_pid" 2>/dev/null || true
  watch_pid=""
}

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/show.err" ] && sed 's/^/  picshow: /' "$work/show.err" >&2
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_until.sh"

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

# ---- the frame log: the screen's centre colour, a line at each change ----

frame_log="$work/frames.log"
logged_frames() { [ -f "$frame_log" ] && wc -l <"$frame_log" || echo 0; }
# The centre colours of the frames presented after the first `skip`, one a line.
colours_after() { tail -n +"$(($1 + 1))" "$frame_log" 2>/dev/null | cut -d' ' -f2; }
last_colour() { tail -n 1 "$frame_log" 2>/dev/null | cut -d' ' -f2; }

# Whether a frame after the first `skip` showed `colour`.
showed_after() {
  local skip=$1 colour=$2 seen
  while read -r seen; do near "$seen" "$colour" && return 0; done < <(colours_after "$skip")
  return 1
}

# The number of frames up to and including the first of `colour` after the first `skip`.
logged_frames_until_first() {
  local skip=$1 colour=$2 count=$1 seen
  while read -r seen; do
    count=$((count + 1))
    near "$seen" "$colour" && break
  done < <(colours_after "$skip")
  echo "$count"
}

# The darkest level among the frames after the first `skip` up to the first of `colour`.
darkest_before() {
  local skip=$1 colour=$2 darkest=255 seen value
  while read -r seen; do
    near "$seen" "$colour" && break
    value=$(level "$seen")
    [ "$value" -lt "$darkest" ] && darkest=$value
  done < <(colours_after "$skip")
  echo "$darkest"
}

# Whether some frame before the first of `colour` (after the first `skip`) was partly bright.
faded_up_to() {
  local skip=$1 colour=$2 seen value
  while read -r seen; do
    near "$seen" "$colour" && return 1
    value=$(level "$seen")
    [ "$value" -ge 24 ] && [ "$value" -le 200 ] && return 0
  done < <(colours_after "$skip")
  return 1
}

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

# ---- screenshots ----

# The colours at the given x y pairs of a fresh screenshot.
colours_at() {
  xwd -root -silent >"$work/shot.xwd"
  "$kit" pixels "$work/shot.xwd" "$@"
}

# The frame's top-left corner on the screen: on a screen larger than the frame, the show centres it.
frame_left=0
frame_top=0

# colours_at for x y pairs of the frame.
frame_colours_at() {
  local shifted=()
  while [ $# -ge 2 ]; do
    shifted+=($(($1 + frame_left)) $(($2 + frame_top)))
    shift 2
  done
  colours_at "${shifted[@]}"
}

centre_is() { near "$(frame_colours_at 320 240)" "$1"; }

# The marker square around the frame's point (`column`, `row`) in the marker colour, and the
# pixels just outside it in `background`.
marker_square_at() {
  local column=$1 row=$2 background=$3 coordinates=() colours first
  first=$((column - marker_reach))
  for ((y = row - marker_reach; y < row - marker_reach + marker_size; y++)); do
    for ((x = first; x < first + marker_size; x++)); do coordinates+=("$x" "$y"); done
  done
  coordinates+=($((first - 1)) "$row" $((first + marker_size)) "$row")
  coordinates+=("$column" $((row - marker_reach - 1)) "$column" $((row - marker_reach + marker_size)))
  read -ra colours <<<"$(frame_colours_at "${coordinates[@]}")"
  local inside=$((marker_size * marker_size))
  for ((i = 0; i < inside; i++)); do [ "${colours[i]}" = "$marker" ] || return 1; done
  for ((i = inside; i < inside + 4; i++)); do near "${colours[i]}" "$background" || return 1; done
}

# The marker on menu entry `entry` of the default layout's menu.
marker_at() {
  local row
  eval "row=\$marker_row_$1"
  marker_square_at "$marker_column" "$row" "$menu"
}

# The marker on the entry `index` places after the first of a made menu at 640x480, whichever
# page shows.
made_marker_at() {
  local on_page=$(($1 % (made_columns * made_rows)))
  marker_square_at $((made_first_column + made_column_step * (on_page / made_rows))) \
    $((made_first_row + made_row_step * (on_page % made_rows))) "$made_menu"
}

menu_with_marker_at() { centre_is "$menu" && marker_at "$1"; }

# ---- running the show ----

# start_show [NAME=VALUE...] [-- ARGUMENTS...]: picshow with that environment and arguments, in
# the folder `show_folder` ($work/show, with the test data in data/, unless set), and a fresh
# frame log from the screen.
start_show() {
  local environment=() arguments=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do environment+=("$1"); shift; done
  [ $# -gt 0 ] && shift && arguments=("$@")
  rm -f "$work/show.err"
  watch_screen
  (cd "${show_folder:-$work/show}" && exec env "${environment[@]}" "${launcher[@]}" "$picshow" "${arguments[@]}" \
    2>"$work/show.err") &
  show_pid=$!
}

# Waits for the show to end; fails unless its exit code is `expected`.
expect_exit() {
  local expected=$1 what=$2 deadline code=0
  deadline=$(($(now_ms) + deadline_s * 1000))
  while kill -0 "$show_pid" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$what: picshow still runs after $deadline_s s"
    sleep 0.02
  done
  wait "$show_pid" || code=$?
  show_pid=""
  [ "$code" -eq "$expected" ] || fail "$what: exit code $code, expected $expected"
}

visible_window() { xdotool search --onlyvisible --pid "$show_pid" 2>/dev/null | head -n1; }
has_visible_window() { [ -n "$(visible_window)" ]; }

show_window() {
  wait_until "$deadline_s" has_visible_window || fail "no visible window"
  visible_window
}

focus_show() { xdotool windowfocus --sync "$(show_window)"; }

# reach STATE [NAME=VALUE...]: a fresh show, with that environment, brought to STATE: title-fade
# (the title fades in), show (the title has shown), menu, transition (Enter fades the menu out) or
# viewer (picture 2 on show).
reach() {
  local state=$1 before_enter
  shift
  start_show "$@"
  wait_until "$deadline_s" fading_after 0 || fail "$state: the title did not begin to fade in"
  [ "$state" = title-fade ] && return
  wait_until "$deadline_s" showed_after 0 "$title" || fail "$state: the title did not show"
  [ "$state" = show ] && return
  focus_show
  xdotool key space
  wait_until "$deadline_s" showed_after 0 "$menu" || fail "$state: Space did not open the menu"
  [ "$state" = menu ] && return
  before_enter=$(logged_frames)
  xdotool key Return
  if [ "$state" = transition ]; then
    wait_until "$deadline_s" dimmed_after "$before_enter" "$menu" || fail "$state: Enter did not fade the menu"
    return
  fi
  wait_until "$deadline_s" showed_after "$before_enter" "$picture_2" || fail "$state: Enter did not open picture 2"
}

# ---- the virtual screen ----

# Starts Xvfb of WIDTHxHEIGHT (640x480 unless given) on a free display, in place of one started
# before, exports DISPLAY, and writes the test data.
start_virtual_screen() {
  local size=${1:-640x480}
  stop_virtual_screen
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -br -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  frame_left=$(((${size%x*} - 640) / 2))
  frame_top=$(((${size#*x} - 480) / 2))
  wait_until 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  # A session's runtime folder, without which the Wayland library complains on stderr.
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  [ -d "$work/show/data" ] || "$kit" data "$work/show/data" || fail "no test data"
}

stop_virtual_screen() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=""
}

# A display number that no X server has.
free_display() {
  local number=$((${DISPLAY#:} + 500))  # above the numbers that other tests' servers take next
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  echo ":$number"
}

# ---- what every show does ----

# The title fades in, the second picture follows with the music, and Space opens the menu with
# the marker on entry 2.
# Where the first frames may come after the title's fade-in (Wine's OpenGL warms up on the first
# frame: a second and more on a busy machine), a test sets title_fade_in_shown=0, and the fade out
# of the title to black before the second picture stands for it.
title_fade_in_shown=1
expect_title_then_menu() {
  local darkest
  wait_until "$deadline_s" showed_after 0 "$title" || fail "the title did not show (last colour $(last_colour))"
  [ "$title_fade_in_shown" = 0 ] || faded_up_to 0 "$title" || fail "the title was at full brightness without a fade-in"
  wait_until "$deadline_s" showed_after 0 "$second" || fail "the second picture did not follow the title with the music"
  if [ "$title_fade_in_shown" = 0 ]; then
    darkest=$(darkest_before "$(logged_frames_until_first 0 "$title")" "$second")
    [ "$darkest" -lt 24 ] || fail "the title went over to the second picture without a fade (darkest level $darkest)"
  fi
  focus_show
  xdotool key space
  wait_until "$deadline_s" menu_with_marker_at 2 || fail "Space did not open the menu with the marker on entry 2"
}

# Runs the key command (e.g. xdotool key Return) and expects the picture of `colour` to come
# through black; before_enter is the frame log's length before the key.
expect_enter_through_black() {
  local colour=$1 darkest
  shift
  before_enter=$(logged_frames)
  "$@"
  wait_until "$deadline_s" showed_after "$before_enter" "$colour" || fail "Enter did not show the chosen picture"
  darkest=$(darkest_before "$before_enter" "$colour")
  [ "$darkest" -lt 24 ] || fail "the chosen picture came without a fade through black (darkest level $darkest)"
}
