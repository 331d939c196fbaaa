#!/usr/bin/env bash
# End to end: picshow on a PulseAudio server of the test's own (a null sink, in the test's own
# runtime folder), which the test suspends, stops and restarts in every part of the show: while
# it loads (the fault is there when it starts), on the timeline, in the menu, in a transition and
# in the viewer. Whatever the server does, Escape and SIGTERM end the show at once (each time is
# printed, and a generous bound asserted), a stalled output leaves the pictures going, one line
# says that the sound stopped, and the music comes back when the server does.
# Usage: sound_server_e2e.sh PICSHOW KIT
set -euo pipefail

picshow=$(realpath "$1")
kit=$(realpath "$2")
source "$(dirname "$0")/e2e_lib.sh"
start_virtual_screen

for tool in pulseaudio pactl parec; do
  command -v "$tool" >/dev/null || fail "no $tool (scripts/install-deps test installs it)"
done

# Ending the show should take well under 200 ms; this bound only catches a show that waits on the
# sound (until the server answers, past the deadline), and holds with both cores busy: picshow's
# own way out then still took 15 ms (at most 250), but the kernel's teardown of the ended process
# waits for the CPU like any other work, and the end took up to 4.1 s at a load of 22.
quit_bound_ms=10000
# Start-up waits a second at most for a server that does not answer.
start_bound_ms=5000

# The server keeps its cookie and state below HOME; a client that names the server never
# spawns one of its own.
export HOME="$work/home"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
mkdir -p "$HOME"
server_pid=""
sink=t

server_answers() { pactl info >/dev/null 2>&1; }

# The null sink plays 50 ms ahead, as a sound card's buffer does (norewinds). By default it plays
# two seconds ahead while no stream plays, and a stream that joins it rewinds it only by the
# stream's own latency: any client's first buffers then wait until those two seconds have passed
# (measured: a stream's first 0.28 s took until 2.2 s after the server's start), and so did the
# music after every restart, whatever picshow does.
start_server() {
  pulseaudio --daemonize=no --exit-idle-time=-1 -n -L "module-null-sink sink_name=$sink rate=44100 norewinds=1" \
    -L module-native-protocol-unix 2>>"$work/pulseaudio.log" &
  server_pid=$!
  wait_until "$deadline_s" server_answers || fail "the sound server did not start: $(cat "$work/pulseaudio.log")"
}

end_server() {
  [ -n "$server_pid" ] || return 0
  kill -CONT "$server_pid" 2>/dev/null || true
  kill -TERM "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
cleanup_steps+=(end_server)

# Processes that this test started and that still run, found by the runtime folder in their
# environment.
left_behind() {
  local environ
  for environ in /proc/[0-9]*/environ; do
    grep -qzx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" "$environ" 2>/dev/null && echo "${environ//[^0-9]/}"
  done
  return 0
}

# Whether the sink's monitor hears the music: half a second with a sample above 1/128 of full
# scale (the test's module plays a tone at about 1/20; silence is 0).
music_heard() {
  local loudest
  loudest=$(timeout 5 parec -d "$sink.monitor" --raw --format=s16le --channels=1 --rate=8000 2>/dev/null |
    head -c 8000 | od -An -v -td2 -w2 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }') || true
  [ "${loudest:-0}" -gt 256 ]
}

# ---- the show's lines ----

said_lines() { [ -f "$work/show.err" ] && wc -l <"$work/show.err" || echo 0; }
# Whether a line after the first `skip` matches `pattern`.
said_after() { tail -n +"$(($1 + 1))" "$work/show.err" 2>/dev/null | grep -q "$2"; }

expect_line_after() {
  local skip=$1 pattern=$2 what=$3
  wait_until "$deadline_s" said_after "$skip" "$pattern" || fail "$what: no line saying \"$pattern\""
}

# ---- the faults ----

fault_on() {
  case $1 in
    suspend) pactl suspend-sink "$sink" 1 ;;
    stop) kill -STOP "$server_pid" ;;
    restart) end_server ;;
  esac
}

fault_off() {
  case $1 in
    suspend) pactl suspend-sink "$sink" 0 ;;
    stop) kill -CONT "$server_pid" ;;
    restart) [ -n "$server_pid" ] || start_server ;;
  esac
}

# ---- timing ----

figures=()

# Sends `way` (escape or sigterm) to the show and waits for it to end; keeps the milliseconds.
# The wait starts no process (bash's own clock, a read that times out on a pipe that never
# speaks): on a busy machine each `date` or `sleep` would take the CPU from the ending show.
end_timed() {
  local way=$1 what=$2 start elapsed code=0
  [ "$way" = escape ] && focus_show
  stop_watch  # nothing of the test's own runs beside the ending show
  start=${EPOCHREALTIME/[.,]/}
  case $way in
    escape) xdotool key Escape ;;
    sigterm) kill -TERM "$show_pid" ;;
  esac
  while kill -0 "$show_pid" 2>/dev/null; do
    elapsed=$(((${EPOCHREALTIME/[.,]/} - start) / 1000))
    [ "$elapsed" -lt $((deadline_s * 1000)) ] || fail "$what: picshow still runs after $deadline_s s"
    read -r -t 0.005 -u "$silent_pipe" || true
  done
  elapsed=$(((${EPOCHREALTIME/[.,]/} - start) / 1000))
  wait "$show_pid" || code=$?
  show_pid=""
  [ "$code" -eq 0 ] || fail "$what: exit code $code, expected 0"
  figures+=("$what: ended in $elapsed ms")
  echo "$what: ended in $elapsed ms"
  [ "$elapsed" -le "$quit_bound_ms" ] || fail "$what: ended after $elapsed ms"
}
mkfifo "$work/silent"
exec {silent_pipe}<>"$work/silent"

# The server is started again: the music comes back; keeps how long that took.
restart_and_hear() {
  local what=$1 lines start elapsed
  lines=$(said_lines)
  start_server
  start=$(now_ms)
  expect_line_after "$lines" "the sound output plays" "$what"
  elapsed=$(($(now_ms) - start))
  wait_until "$deadline_s" music_heard || fail "$what: the sink does not hear the music again"
  figures+=("$what: the music back $elapsed ms after the server")
  echo "$what: the music back $elapsed ms after the server"
}

# ---- the runs ----

# The fault is there when the show starts: it must not wait on the server for long.
while_loading() {
  local fault=$1 way=$2 what="$1 while loading, $2" start elapsed
  fault_on "$fault"
  start=$(now_ms)
  # The sound server's client library says what it does (PULSE_LOG): its lines must not reach
  # the terminal, however long the opening takes.
  start_show SDL_AUDIODRIVER=pulseaudio PULSE_LOG=4
  wait_until "$deadline_s" test -s "$frame_log" || fail "$what: no frame"
  elapsed=$(($(now_ms) - start))
  figures+=("$what: first frame after $elapsed ms")
  echo "$what: first frame after $elapsed ms"
  [ "$elapsed" -le "$start_bound_ms" ] || fail "$what: the first frame took $elapsed ms"
  case $fault in
    suspend) expect_line_after 0 "the sound output stopped" "$what" ;;
    stop) expect_line_after 0 "no sound yet" "$what" ;;
    restart) expect_line_after 0 "no sound, the music goes on silently" "$what" ;;
  esac
  if [ "$fault$way" = stopsigterm ]; then  # the server answers late: the music starts then
    local lines
    lines=$(said_lines)
    fault_off stop  # the opening, which outlived picshow's wait, goes on
    expect_line_after "$lines" "the sound output plays" "$what"
    wait_until "$deadline_s" music_heard || fail "$what: the sink does not hear the music"
  fi
  end_timed "$way" "$what"
  ! grep -v '^picshow: ' "$work/show.err" || fail "$what: lines not from picshow on stderr"
  fault_off "$fault"
}

while_showing() {
  local state=$1 fault=$2 way=$3 what="$2 in the $1, $3" lines before
  reach "$state" SDL_AUDIODRIVER=pulseaudio
  lines=$(said_lines)
  before=$(logged_frames)
  fault_on "$fault"
  if [ "$state" != transition ]; then  # a transition lasts a second: end it while it runs
    case $fault in
      restart) expect_line_after "$lines" "the sound output went away" "$what" ;;
      *) expect_line_after "$lines" "the sound output stopped" "$what" ;;
    esac
  fi
  if [ "$state" = show ] && [ "$fault" != restart ]; then
    wait_until "$deadline_s" showed_after "$before" "$second" || fail "$what: the pictures stood still"
  fi
  [ "$fault$way" = restartsigterm ] && restart_and_hear "$what"
  end_timed "$way" "$what"
  fault_off "$fault"
}

start_server
for fault in suspend stop restart; do
  for way in escape sigterm; do
    while_loading "$fault" "$way"
    for state in show menu transition viewer; do
      while_showing "$state" "$fault" "$way"
    done
  done
done
end_server
stop_watch  # the test's own watch of the screen shares the server's environment
leftovers=$(left_behind)
[ -z "$leftovers" ] || fail "processes left behind: $(ps -o pid=,args= -p "${leftovers//$'\n'/,}")"

echo "figures:"
printf '  %s\n' "${figures[@]}"
echo "picshow and the sound server end to end: all checks passed"
