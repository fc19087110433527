#!/usr/bin/env bash
# Melodies the window keeps as they are written, in a real window under Xvfb
# driven by real key presses, with a home and a data folder of the test's own.
# Usage: kept_melody_e2e.sh PROGRAM CASE CLOSE-WINDOW-HELPER
set -euo pipefail
program=$1
case_name=$2
close_window=$3
here=$(dirname "$0")
picture="/usr/bin/python3 $here/window_picture.py"
work=$(mktemp -d)
trap 'kill -KILL "${app_pid:-}" 2>/dev/null || true; { [[ -z "${xvfb_pid:-}" ]] || end_processes "$xvfb_pid"; }
      [[ -n "${mounted:-}" ]] && umount "$mounted"; rm -rf "$work"' EXIT
convert=/usr/bin/convert  # another program named convert may come first on PATH
skip() { echo "SKIP: $*"; exit 77; }
case "$case_name" in
  link-put-at-the-name | full-disk-then-freed) ;;  # headless
  *)
    for tool in Xvfb xdotool xprop "$convert" /usr/bin/import /usr/bin/compare; do
      command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh --for-tests installs it)"
    done
    ;;
esac

fail() { echo "FAIL: $*"; [[ -s "$work/err" ]] && echo "standard error: $(cat "$work/err")"; exit 1; }

# No Music folder: the melodies go to the data folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"
kept="$XDG_DATA_HOME/cantorivelle/melodies"
source "$here/window_session.sh"

shot() { /usr/bin/import -window "$window" "$1"; }

press() { for key in "$@"; do xdotool key --window "$window" "$key"; done; }

# The MIDI file a headless run of KEYS writes: what the window must keep for them.
expected_midi() {  # expected_midi KEYS FILE
  printf '%s' "$1" | XDG_DATA_HOME="$work/elsewhere" "$program" --headless --midi "$2" >/dev/null 2>&1 \
    || fail "headless run of '$1' failed"
}

# The one kept file, or a failure naming what the folder holds.
the_kept_file() {
  local files
  files=$(ls -A "$kept" 2>/dev/null || true)
  [[ $(wc -w <<<"$files") == 1 ]] || fail "the folder holds '$files', not one melody"
  [[ "$files" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.mid$ ]] || fail "kept as '$files', not by the start time"
  echo "$kept/$files"
}

# Waits until the folder keeps exactly FILE's bytes.
wait_until_kept() {  # wait_until_kept FILE SECONDS
  for _ in $(seq $(( $2 * 20 ))); do
    for file in "$kept"/*.mid; do [[ -f "$file" ]] && cmp -s "$file" "$1" && return; done
    sleep 0.05
  done
  fail "the melody was not kept within $2 s: $(ls -A "$kept" 2>&1)"
}

# The run ended normally, kept the melody of KEYS, and named it in its last line.
check_kept_at_the_end() {  # check_kept_at_the_end KEYS
  [[ "$status" == 0 ]] || fail "exit status $status"
  expected_midi "$1" "$work/expected.mid"
  local file
  file=$(the_kept_file)
  cmp -s "$file" "$work/expected.mid" || fail "the kept melody is not that of '$1'"
  [[ "$(tail -n1 "$work/err")" == "cantorivelle: the melody is kept in $file" ]] || fail "the path was not given"
}

# A headless run keeping its melody, its keys written to the FIFO on descriptor 4 step by step.
start_headless_keeper() {
  mkfifo "$work/keys"
  "$program" --headless --keep <"$work/keys" 2>"$work/err" &
  app_pid=$!
  exec 4>"$work/keys"
}

# Waits until standard error has a line with TEXT.
wait_for_line() {  # wait_for_line TEXT SECONDS
  for _ in $(seq $(( $2 * 20 ))); do grep -qF -- "$1" "$work/err" && return; sleep 0.05; done
  fail "no line with '$1' within $2 s"
}

case "$case_name" in
  link-put-at-the-name)
    # Another user who may write in the melodies folder puts a link at the run's file between two notes:
    # the file it points to stays as it was, and the melody goes on under a fresh name.
    [[ $(id -u) == 0 ]] || skip "a second user is added only by root"
    other=cantorivelle-other
    id "$other" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$other" ||
      skip "cannot add the user $other"
    command -v runuser >/dev/null || skip "runuser is missing"
    chmod 755 "$work"
    mkdir -p -m 777 "$kept"
    chmod 755 "$XDG_DATA_HOME" "$XDG_DATA_HOME/cantorivelle"
    printf 'root only\n' >"$work/victim"
    chmod 600 "$work/victim"
    expected_midi '2 q' "$work/first.mid"
    expected_midi '2 8 q' "$work/expected.mid"
    start_headless_keeper
    printf '2 ' >&4
    wait_until_kept "$work/first.mid" 10
    first=$(the_kept_file)
    runuser -u "$other" -- sh -c 'rm "$1" && ln -s "$2" "$1"' sh "$first" "$work/victim" || fail "the other user could not"
    printf '8 q' >&4
    exec 4>&-
    wait "$app_pid" && status=0 || status=$?
    [[ "$status" == 0 ]] || fail "exit status $status"
    [[ "$(cat "$work/victim")" == 'root only' && "$(stat -c %a "$work/victim")" == 600 ]] || fail "the link was followed"
    [[ "$(readlink "$first")" == "$work/victim" ]] || fail "the other user's link was replaced"
    fresh="${first%.mid}-2.mid"
    cmp -s "$fresh" "$work/expected.mid" || fail "the melody is not in $fresh: $(ls -l "$kept")"
    grep -qxF "cantorivelle: warning: $first no longer holds this run's melody (it was removed or replaced); the melody is kept in $fresh from now on" "$work/err" ||
      fail "the fresh name was not said"
    [[ "$(tail -n1 "$work/err")" == "cantorivelle: the melody is kept in $fresh" ]] || fail "the last line does not name $fresh"
    ;;
  full-disk-then-freed)
    # A full disk costs the notes fixed while it is full, not the rest of the run: freed, keeping goes on.
    [[ $(id -u) == 0 ]] || skip "a small tmpfs is mounted only by root"
    mkdir "$work/small"
    mount -t tmpfs -o size=256k tmpfs "$work/small" 2>/dev/null || skip "cannot mount a tmpfs here"
    mounted="$work/small"
    export XDG_DATA_HOME="$work/small"
    kept="$XDG_DATA_HOME/cantorivelle/melodies"
    expected_midi '2 q' "$work/first.mid"
    expected_midi '2 8 2 b8 q' "$work/expected.mid"
    start_headless_keeper
    printf '2 ' >&4
    wait_until_kept "$work/first.mid" 10
    dd if=/dev/zero of="$work/small/filler" bs=4k 2>/dev/null || true  # until the disk is full
    printf '8 ' >&4
    wait_for_line "No space left on device; the melody is kept in $(the_kept_file) only up to its note 1; keeping is tried again at each fixed note" 10
    printf '2 ' >&4
    rm "$work/small/filler"
    printf 'b8 ' >&4
    wait_until_kept "$work/expected.mid" 10
    file=$(the_kept_file)
    printf 'q' >&4
    exec 4>&-
    wait "$app_pid" && status=0 || status=$?
    [[ "$status" == 0 ]] || fail "exit status $status"
    expected_err="cantorivelle: warning: cannot write $file: No space left on device; the melody is kept in $file only up to its note 1; keeping is tried again at each fixed note
cantorivelle: keeping goes on: the melody is kept in $file again
cantorivelle: the melody is kept in $file"
    [[ "$(cat "$work/err")" == "$expected_err" ]] || fail "not what was expected on standard error"
    ;;
  music-folder)
    # With a Music folder in user-dirs.dirs, the window keeps its melody there; --continue still finds
    # the melodies of the data folder, and takes the newest of both.
    mkdir -p "$XDG_CONFIG_HOME"
    printf '# a comment\nXDG_MUSIC_DIR="$HOME/Musique"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
    older="$kept"
    kept="$HOME/Musique/Cantorivelle"
    printf '22b s' | "$program" --headless --keep 2>/dev/null || fail "headless run failed"
    mv "$kept"/*.mid "$work/headless.mid"
    mkdir -p "$older"
    cp "$work/headless.mid" "$older/2026-12-24-091502.mid"  # kept before the Music folder was used
    start_display
    start_program --continue
    to_the_editor
    press 8 space q
    wait_exit 10
    check_kept_at_the_end '22b 8 q'
    [[ -z "$(ls -A "$XDG_DATA_HOME/cantorivelle/melodies" | grep -v 2026-12-24-091502.mid)" ]] || fail "kept in the data folder"
    ;;
  kill-after-two-notes)
    # kill -9 right after the second fixed note: both are kept, and the file opens as those two notes.
    expected_midi '2 8 q' "$work/expected.mid"
    start_display
    start_program
    to_the_editor
    press 2 space 8 space
    wait_until_kept "$work/expected.mid" 10
    kill -KILL "$app_pid"
    wait_exit 5
    file=$(the_kept_file)
    cmp -s "$file" "$work/expected.mid" || fail "the kept melody changed"
    printf q | "$program" --headless --open "$file" --midi "$work/reopened.mid" 2>/dev/null || fail "it does not open"
    cmp -s "$work/reopened.mid" "$work/expected.mid" || fail "reopened, it is not the two notes"
    ;;
  q-keeps)
    start_display
    start_program
    to_the_editor
    press 2 2 b space n 8 space q
    wait_exit 10
    check_kept_at_the_end '22b n8 q'
    ;;
  close-button-keeps)
    start_display
    start_program
    to_the_editor
    expected_midi '8c q' "$work/expected.mid"
    press 8 c space
    wait_until_kept "$work/expected.mid" 10  # the note is fixed before the close button is pressed
    "$close_window" "$window"
    wait_exit 10
    check_kept_at_the_end '8c q'
    ;;
  sigterm-keeps)
    expected_midi '22 q' "$work/expected.mid"
    start_display
    start_program
    to_the_editor
    press 2 2 space
    wait_until_kept "$work/expected.mid" 10
    kill -TERM "$app_pid"
    wait_exit 10
    check_kept_at_the_end '22 q'
    ;;
  no-note-keeps-nothing)
    start_display
    start_program
    to_the_editor
    press 2 q
    wait_exit 10
    [[ "$status" == 0 ]] || fail "exit status $status"
    [[ -z "$(ls -A "$kept" 2>/dev/null)" ]] || fail "a run without a fixed note kept $(ls -A "$kept")"
    [[ ! -s "$work/err" ]] || fail "something was said"
    ;;
  continue-plays-the-same)
    # A headless run with --keep keeps the melody as the window does; --continue in the window plays it again.
    keys='b 2nc 8 b22 nc 8 8 b nc 2 n s'
    printf '%s' "$keys" | "$program" --headless --keep --wav "$work/melody.wav" 2>"$work/err" || fail "headless run failed"
    first=$(the_kept_file)
    start_display
    start_program --continue --wav "$work/window.wav"
    to_the_editor
    press s
    wait_exit 30
    [[ "$status" == 0 ]] || fail "exit status $status"
    cmp -s "$work/melody.wav" "$work/window.wav" || fail "--continue played other samples"
    mapfile -t files < <(ls "$kept")
    [[ ${#files[@]} == 2 ]] || fail "the continued run did not keep its own file: ${files[*]}"
    cmp -s "$kept/${files[0]}" "$kept/${files[1]}" || fail "the continued run kept another melody"
    [[ "$(tail -n1 "$work/err")" != *"$first" ]] || fail "the continued run named the old file"
    ;;
  unwritable-data-folder)
    # The data folder is a file, so the melodies' folder cannot be made (even by root).
    rm -rf "$XDG_DATA_HOME"
    echo "not a folder" >"$XDG_DATA_HOME"
    start_display
    start_program
    warning="cantorivelle: warning: cannot make $kept: Not a directory; the melody will not be kept"
    for _ in $(seq 100); do [[ -s "$work/err" ]] && break; sleep 0.05; done
    [[ "$(cat "$work/err")" == "$warning" ]] || fail "not the one warning at start"
    to_the_editor
    press 2 space q
    wait_exit 10
    [[ "$status" == 0 ]] || fail "exit status $status"
    [[ "$(cat "$work/err")" == "$warning" ]] || fail "more than the warning"
    [[ "$(cat "$XDG_DATA_HOME")" == "not a folder" ]] || fail "the file in the way was changed"
    ;;
  title-names-the-kept-file)
    # Once the first note is kept, the title names its file, as editors name their document.
    start_display
    start_program
    [[ "$(xprop -id "$window" _NET_WM_NAME)" == '_NET_WM_NAME(UTF8_STRING) = "Cantorivelle"' ]] \
      || fail "first title: $(xprop -id "$window" _NET_WM_NAME)"
    to_the_editor
    expected_midi '8c q' "$work/expected.mid"
    press 8 c space
    wait_until_kept "$work/expected.mid" 10
    name=$(ls -A "$kept")
    wanted="_NET_WM_NAME(UTF8_STRING) = \"$name – Cantorivelle\""
    # xprop prints the title's en dash as octal escapes unless its own locale is UTF-8.
    title() { LC_ALL=C.UTF-8 xprop -id "$window" _NET_WM_NAME; }
    for _ in $(seq 100); do [[ "$(title)" == "$wanted" ]] && break; sleep 0.05; done
    [[ "$(title)" == "$wanted" ]] || fail "title: $(title)"
    [[ "$(xprop -id "$window" WM_NAME)" == *"$name"* ]] || fail "WM_NAME: $(xprop -id "$window" WM_NAME)"
    press q
    wait_exit 10
    [[ "$status" == 0 ]] || fail "exit status $status"
    ;;
  dialog-over-the-window)
    # Started from a menu, with a melodies folder that cannot be made: the
    # warning waits in a dialog over the window, and standard error and the
    # run are as without it.
    command -v tesseract >/dev/null || { echo "SKIP: tesseract is missing (scripts/setup.sh --for-tests installs it)"; exit 77; }
    rm -rf "$XDG_DATA_HOME"
    echo "not a folder" >"$XDG_DATA_HOME"
    start_display
    unset CANTORIVELLE_NO_DIALOGS
    start_program
    await_dialog 10
    window=$(( dialog_parent ))  # the window it is over
    [[ "$(xprop -id "$window" -notype _NET_WM_PID)" == "_NET_WM_PID = $app_pid" ]] \
      || fail "the dialog is over $(xprop -id "$window" -notype WM_NAME _NET_WM_PID), not the program's window"
    text=$(dialog_text)
    [[ "$text" == *"the melody will not be kept"* ]] || fail "the dialog says '$text'"
    warning="cantorivelle: warning: cannot make $kept: Not a directory; the melody will not be kept"
    [[ "$(cat "$work/err")" == "$warning" ]] || fail "standard error: $(cat "$work/err")"
    dismiss_dialog
    to_the_editor
    press 2 space q
    wait_exit 10
    [[ "$status" == 0 ]] || fail "exit status $status"
    [[ "$(cat "$work/err")" == "$warning" ]] || fail "more than the warning"
    ;;
  integer-scaling)
    # A 1900x1425 window: twice the picture, nothing smoothed, in black borders.
    start_display 2000x1500
    start_program --integer-scaling
    to_the_editor
    XDG_DATA_HOME="$work/elsewhere" "$program" --headless --screenshot "$work/expected.png" </dev/null
    "$convert" "$work/expected.png" -sample 200% "$work/expected-2x.png"
    xdotool windowmove "$window" 0 0 windowsize "$window" 1900 1425  # all of it on the screen, to be read
    x=$(( (1900 - 1280) / 2 )) y=$(( (1425 - 960) / 2 ))
    # Until the picture has followed the size, or the deadline.
    for _ in $(seq 50); do
      shot "$work/window.png"
      "$convert" "$work/window.png" -crop "1280x960+$x+$y" +repage "$work/picture.png"
      differing=$(/usr/bin/compare -metric AE "$work/picture.png" "$work/expected-2x.png" null: 2>&1 || true)
      [[ "$differing" == 0 ]] && break
      sleep 0.1
    done
    read -r width height <<<"$("$convert" "$work/window.png" -format '%w %h' info:)"
    [[ "${width}x${height}" == 1900x1425 ]] || fail "the window is ${width}x${height}"
    [[ "$differing" == 0 ]] || fail "$differing pixels differ from the staves doubled"
    $picture line-weights "$work/picture.png" || fail "uneven lines"
    border=$("$convert" "$work/window.png" -fill black -draw "rectangle $x,$y $((x + 1279)),$((y + 959))" \
             -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
    [[ "$border" == 0 ]] || fail "the borders are not black"
    kill -TERM "$app_pid"
    wait_exit 5
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
