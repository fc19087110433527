# Sourced by the window's end-to-end scripts: a display of the test's own, the
# program in its window, and waits for what the window announces. The script
# that sources it sets $program, $work and $picture and defines fail and shot.

# end_processes PID...: ends each (SIGTERM, SIGKILL after 10 s) and waits
# until it is gone. An X server still shutting down after its test ended
# would remove the socket of the next server given its display number.
end_processes() {
  local pid
  for pid in "$@"; do
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || continue
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  return 0
}

start_display() {  # start_display [WIDTHxHEIGHT]
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1200}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Its number, once the whole line is written (read fails on a line without
  # its newline), then a display that answers. A loaded machine may take long.
  local number deadline=$((SECONDS + 30))
  until read -r number <"$work/display" 2>/dev/null && xprop -display ":$number" -root >/dev/null 2>&1; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
    (( SECONDS < deadline )) || fail "Xvfb did not start within 30 s: $(cat "$work/xvfb.log")"
    sleep 0.05
  done
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  export CANTORIVELLE_WAIT_LOG="$work/waits"  # the window's line for each timed wait it begins
  # Standard error goes to a file, so warnings would wait in a dialog too: only the cases about dialogs want them.
  export CANTORIVELLE_NO_DIALOGS=1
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
  window=$(timeout 30 xdotool search --sync --name '^Cantorivelle$' | head -n1) || fail "no window appeared"
  [[ -n ${wm_pid:-} ]] && wait_managed
  return 0
}

# Waits until the window manager has taken the window in hand (ICCCM's
# WM_STATE, which it sets on the windows it manages): until then a size asked
# for is the X server's to give, and the manager's own placing may undo it.
wait_managed() {
  local deadline=$((SECONDS + 30))
  until xprop -id "$window" WM_STATE 2>/dev/null | grep -q "window state: Normal"; do
    (( SECONDS < deadline )) || fail "the window manager did not take the window within 30 s"
    sleep 0.05
  done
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

# The program's dialogs: windows named as the program (xdotool's search does
# not see them: they are listed from the tree). Sets $dialog, and
# $dialog_parent to the window it is over (empty when alone).
await_dialog() {  # await_dialog SECONDS
  local id
  for _ in $(seq $(( $1 * 20 ))); do
    for id in $(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Cantorivelle\":" {print $1}'); do
      # A dialog is over the window (WM_TRANSIENT_FOR), or alone as the only window there is.
      dialog_parent=$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
      if [[ -n "$dialog_parent" || -z "${window:-}" ]]; then
        dialog=$id
        xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable && return
      fi
    done
    sleep 0.05
  done
  fail "no dialog appeared: $(cat "$work/err")"
}

# The text of the dialog, read off its picture (its font is the X server's
# own: tesseract reads it once enlarged).
dialog_text() {
  /usr/bin/import -window "$dialog" "$work/dialog.png"
  /usr/bin/convert "$work/dialog.png" -colorspace Gray -resize 300% "$work/dialog-large.png"
  tesseract "$work/dialog-large.png" - 2>/dev/null | tr '\n' ' '
}

# Closes the dialog with Return, as a user would.
dismiss_dialog() {
  xdotool key --window "$dialog" Return
}
