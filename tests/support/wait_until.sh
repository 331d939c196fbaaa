# The shell tests' waits: nothing is decided by a fixed sleep, every check polls its condition
# up to a deadline. Sourced.

now_ms() { date +%s%3N; }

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
