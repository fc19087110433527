# Sourced by the window's end-to-end scripts: a display of the test's own, the
# program in its window, and waits for what the window announces. The script
# that sources it sets $program, $work and $picture and defines fail and shot.

start_display() {  # start_display [WIDTHxHEIGHT]
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1200}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
  [[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  export CANTORIVELLE_WAIT_LOG="$work/waits"  # the window's line for each timed wait it begins
}

# Starts the program with the given options; its standard input is /dev/null
# (as a desktop launcher gives it), so keys come from the window.
start_program() {
  start_program_with_input /dev/null "$@"
}

# As start_program, with standard input redirected from a file.
start_program_with_input() {  # start_program_with_input FILE OPTION...
  local input=$1
  shift
  : >"$work/waits"
  "$program" "$@" <"$input" >"$work/out" 2>"$work/err" &
  app_pid=$!
  window=$(timeout 10 xdotool search --sync --name '^Cantorivelle$' | head -n1) || fail "no window appeared"
}

# Waits until the window has begun its Nth timed wait for a key: a press from then on ends it.
begun_wait() {  # begun_wait N [SECONDS, 30 unless given]
  for _ in $(seq $(( ${2:-30} * 50 ))); do
    (( $(cat "$work/waits" 2>/dev/null | wc -l) >= $1 )) && return
    sleep 0.02
  done
  fail "timed wait $1 did not begin: $(cat "$work/err")"
}

# Shift alone ends each of the three timed waits of the start-up screens and types nothing.
end_start_up_waits() {
  for wait in 1 2 3; do
    begun_wait "$wait"
    xdotool key --window "$window" shift
  done
}

# Ends the start-up screens' waits, then waits for the staves to be drawn.
to_the_editor() {
  end_start_up_waits
  for _ in $(seq 50); do
    shot "$work/where.png"
    $picture editor "$work/where.png" && return
    sleep 0.1
  done
  fail "the editor did not come"
}

wait_exit() {  # wait_exit SECONDS: sets $status to the program's exit status, or fails
  for _ in $(seq $(( $1 * 20 ))); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" && status=0 || status=$?
      app_pid=
      return
    fi
    sleep 0.05
  done
  fail "the program did not end within $1 s"
}
