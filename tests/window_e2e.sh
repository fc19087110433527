#!/usr/bin/env bash
# The program in a real window under Xvfb, driven by real key presses.
# Usage: window_e2e.sh PROGRAM CASE CLOSE-WINDOW-HELPER TITLE-REFERENCE-HELPER ICON-FILES-HELPER
set -euo pipefail
program=$1
case_name=$2
close_window=$3
title_reference=$4
icon_files=$5
picture="/usr/bin/python3 $(dirname "$0")/window_picture.py"
work=$(mktemp -d)
trap 'declare -F end_processes >/dev/null && end_processes "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}"; rm -rf "$work"' EXIT
# openbox and the libraries under the window keep their caches and settings in a home of the test's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/run
mkdir -p -m 700 "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
convert=/usr/bin/convert  # another program named convert may come first on PATH
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }  # ctest counts it as skipped
for tool in Xvfb xdotool xprop xset xwininfo "$convert" /usr/bin/import /usr/bin/compare /usr/bin/python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh --for-tests installs it)"
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || skip "python3-pil is missing (scripts/setup.sh --for-tests installs it)"
no_display_line="cantorivelle: no display to open a window on; --headless runs without one"
source "$(dirname "$0")/window_session.sh"

# Minimum sizes and full screen are the window manager's to grant.
start_window_manager() {
  command -v openbox >/dev/null || skip "openbox is missing (scripts/setup.sh --for-tests installs it)"
  # On a machine running other X servers, openbox now and then finds no
  # display at its start (XOpenDisplay fails) although the display answers:
  # then it is started again, three times at most, and each failure is shown.
  local attempt deadline
  for attempt in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    # It announces itself before it has said what it supports: the last of its
    # hints is the sign that it is up. start_program then waits until it
    # manages the window. A loaded machine may take long to start it.
    deadline=$((SECONDS + 40))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window &&
          xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; do
      if ! kill -0 "$wm_pid" 2>/dev/null; then
        echo "openbox ended (start $attempt): $(cat "$work/openbox.log"); the display $DISPLAY $(
          xprop -root >/dev/null 2>&1 && echo answers || echo "does not answer")"
        grep -q "Failed to open the display" "$work/openbox.log" && xprop -root >/dev/null 2>&1 ||
          fail "openbox ended"
        wm_pid=
        continue 2
      fi
      (( SECONDS < deadline )) || fail "openbox did not start within 40 s: $(cat "$work/openbox.log")"
      sleep 0.05
    done
    return 0
  done
  fail "openbox found no display three times"
}

# The window's size as the X server has it.
window_size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# Waits until the window manager has given the window the size WIDTHxHEIGHT.
wait_for_size() {
  local deadline=$((SECONDS + 20))
  until [[ "$(window_size)" == "$1" ]]; do
    (( SECONDS < deadline )) || fail "the window is $(window_size), not $1"
    sleep 0.05
  done
}

# Waits until the window shows the empty editor as large as its present size
# lets it be (the headless run's screen, sampled back), and keeps that shot
# in FILE: a window that has not yet drawn at its new size shows a part of
# the old picture.
wait_for_editor_at_window_size() {  # wait_for_editor_at_window_size FILE
  [[ -s "$work/empty-editor.png" ]] ||
    "$program" --headless --screenshot "$work/empty-editor.png" </dev/null 2>/dev/null || fail "headless run failed"
  local deadline=$((SECONDS + 20))
  until shot "$1" && $picture fitted "$1" "$work/empty-editor.png" >/dev/null 2>&1; do
    (( SECONDS < deadline )) || fail "the picture did not follow the window's size $(window_size)"
    sleep 0.05
  done
}

# Under a window manager the window is read off the screen (the root
# window), which stays readable while the manager frames and moves it.
shot() {
  if [[ -z "${wm_pid:-}" ]]; then
    /usr/bin/import -window "$window" "$1"
    return
  fi
  local geometry
  geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                                          /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h "+" x "+" y}')
  /usr/bin/import -window root -crop "$geometry" +repage "$1"
}

# Waits until the program's standard output or error (out, err) holds the
# line LINE COUNT times (once unless given).
wait_for_line() {  # wait_for_line out|err LINE [COUNT]
  for _ in $(seq 200); do
    (( $(grep -cxF -- "$2" "$work/$1" || true) >= ${3:-1} )) && return
    grep -qF -- "$2" "$work/$1" && [[ $1 == err ]] && return
    sleep 0.05
  done
  fail "no line '$2' on standard $1 (${3:-1} wanted): $(cat "$work/out" "$work/err")"
}

case "$case_name" in
  title-screen)
    start_display
    start_program
    begun_wait 1  # the title is drawn
    shot "$work/title.png"
    size=$("$convert" "$work/title.png" -format '%w %h' info:)
    [[ "$size" == "1280 960" ]] || fail "window size $size"
    # Smoothed across (720 to 1280), twice as tall by nearest neighbour: the
    # title's colours and their blends, and sampled back to 720 x 400 the VGA
    # text screen the simulated machine renders.
    $picture colours "$work/title.png" '#000000' '#00AA00' '#AA0000' '#FFFF55' || fail "title screen colours"
    "$title_reference" "$work/reference.png"
    $picture matches "$work/title.png" "$work/reference.png" || fail "not the VGA rendering"
    ;;
  key-ends-first-wait|f11-ends-first-wait)
    # F11 is the program's key, as on the PC, not the window's full screen.
    key=x
    [[ "$case_name" == f11-* ]] && key=F11
    start_display
    start_program
    begun_wait 1
    xdotool key --window "$window" "$key"
    begun_wait 2 3  # well inside the 5 s the title would stay
    shot "$work/second.png"
    $picture colours "$work/second.png" '#000000' '#00AA00' || fail "expected the instruction screen"
    [[ "$(window_size)" == "1280x960" ]] || fail "the window changed size: $(window_size)"
    ;;
  odd-size-keeps-line-weight)
    start_display 1600x1000
    start_window_manager
    start_program
    to_the_editor
    # Whole multiples of 1 and 2 with much or little left over on either axis.
    for size in 1000x700 1000x750 700x525 853x640 1100x900 1333x980 1500x980; do
      xdotool windowsize "$window" "${size%x*}" "${size#*x}"
      wait_for_size "$size"
      wait_for_editor_at_window_size "$work/odd.png"
      echo "$size:"
      $picture line-weights "$work/odd.png" || fail "uneven lines at $size"
    done
    ;;
  full-screen-keeps-line-weight)
    start_display 1600x1000
    start_window_manager
    start_program
    to_the_editor
    xdotool windowactivate --sync "$window"
    xdotool key alt+Return
    wait_for_size 1600x1000
    wait_for_editor_at_window_size "$work/full.png"
    $picture line-weights "$work/full.png" || fail "uneven lines in full screen"
    xdotool key alt+Return
    wait_for_size 1280x960
    ;;
  window-icon)
    # The window carries the application's icon, the 64 px picture the desktop gets.
    start_display
    start_program
    "$icon_files" "$work/icons" cantorivelle
    for _ in $(seq 50); do  # it is set just after the window is made
      xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon.txt" 2>/dev/null && grep -q = "$work/icon.txt" && break
      sleep 0.1
    done
    $picture icon "$work/icons/64x64/apps/cantorivelle.png" "$work/icon.txt" || fail "not the application's icon"
    ;;
  minimum-size)
    start_display
    start_window_manager
    start_program
    # The window asks for its minimum, and the window manager keeps to it:
    # asked for less, it gives the window that minimum.
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    grep -q "program specified minimum size: 640 by 480" <<<"$hints" || fail "no minimum size of 640x480: $hints"
    xdotool windowsize "$window" 333 250
    wait_for_size 640x480
    ;;
  close-button)
    start_display
    start_program
    begun_wait 1
    "$close_window" "$window"
    wait_exit 5
    [[ "$status" == 0 ]] || fail "exit status $status after the close button"
    ;;
  sigterm)
    start_display
    start_program
    begun_wait 1  # the window's handlers are in place
    kill -TERM "$app_pid"
    wait_exit 5
    [[ "$status" == 0 ]] || fail "exit status $status after SIGTERM"
    ;;
  keypad-moves-the-note)
    # Shift alone ends each of the three timed waits and types nothing.
    start_display
    start_program --screenshot "$work/window-final.png"
    end_start_up_waits
    xset q | grep -q "Num Lock: *on" || xdotool key 77   # raw keycode of Num Lock
    xset q | grep -q "Num Lock: *on" || fail "Num Lock would not turn on"
    for code in 88 88 88 80 11 11; do  # keypad 2, 2, 2, keypad 8, then the digit key 2 twice
      xdotool key "$code"; sleep 0.05
    done
    xdotool key 80 56  # keypad 8, then b: a hollow half note
    printf '2228228b' | "$program" --headless --screenshot "$work/expected.png" >/dev/null
    for _ in $(seq 50); do  # until the window has drawn the last key
      shot "$work/window.png"
      "$convert" "$work/window.png" -sample 50% "$work/window-640.png"
      differing=$(/usr/bin/compare -metric AE "$work/window-640.png" "$work/expected.png" null: 2>&1 || true)
      [[ "$differing" == 0 ]] && break
      sleep 0.1
    done
    [[ "$differing" == 0 ]] || fail "$differing pixels differ from the headless run of the same keys"
    xdotool key q
    wait_exit 5
    [[ "$status" == 0 ]] || fail "exit status $status after q"
    ;;
  disk-audio-matches-headless)
    # The samples the audio device receives are those of the headless run,
    # for a whole score (20 s of sound), with no gap even on a busy machine.
    /usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from melodies import MELODIES
print(MELODIES["full-score"], end="")' "$(dirname "$0")" >"$work/keys"
    "$program" --headless --wav "$work/expected.wav" <"$work/keys" || fail "headless run failed"
    start_display
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw"
    start_program_with_input "$work/keys" --wav "$work/window.wav"
    end_start_up_waits  # presses still end the waits
    wait_exit 100
    [[ "$status" == 0 ]] || fail "exit status $status: $(cat "$work/err")"
    ! grep -q "gap" "$work/err" || fail "the program said: $(cat "$work/err")"
    /usr/bin/python3 - "$work/expected.wav" "$work/device.raw" "$work/window.wav" <<'PY' || fail "the device's samples differ"
import array, sys, wave
def wav_samples(path):
    with wave.open(path) as w:
        assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (48000, 1, 2), path
        return array.array("h", w.readframes(w.getnframes()))
def first_sound(samples):
    return next((i for i, sample in enumerate(samples) if sample != 0), len(samples))
expected = wav_samples(sys.argv[1])
device = array.array("h", open(sys.argv[2], "rb").read())
# The device plays silence until the first tone: the streams line up at their first sounding sample.
start = first_sound(device) - first_sound(expected)
played = device[start:start + len(expected)]
print(f"headless {len(expected)} samples, device {len(device)} with the stream at {start}")
assert len(expected) > 48000 * 15, "the melody is too short to tell"
if played != expected:
    at = next((i for i, (a, b) in enumerate(zip(played, expected)) if a != b), min(len(played), len(expected)))
    zeros = 0
    while at + zeros < len(played) and played[at + zeros] == 0:
        zeros += 1
    sys.exit(f"the device was fed other samples from sample {at} ({at / 48000:.3f} s) on, {zeros} of them silent")
assert not any(device[start + len(expected):]), "sound after the end"
assert wav_samples(sys.argv[3]) == expected, "the window's --wav differs"
PY
    ;;
  open-types-the-melody-back)
    # A reopened melody is typed into the window's editor; s pressed in the window then plays it.
    printf 'b 2nc 8 b22 nc 8 8 b nc 2 n s' | "$program" --headless --midi "$work/kept.mid" --wav "$work/kept.wav" \
      || fail "headless run failed"
    start_display
    start_program --open "$work/kept.mid" --midi "$work/window.mid" --wav "$work/window.wav"
    end_start_up_waits
    xdotool key --window "$window" s
    wait_exit 30
    [[ "$status" == 0 ]] || fail "exit status $status: $(cat "$work/err")"
    cmp -s "$work/kept.mid" "$work/window.mid" || fail "the window's melody differs from the one reopened"
    cmp -s "$work/kept.wav" "$work/window.wav" || fail "the window played other samples"
    ;;
  dialog-before-the-window)
    # Started from a menu, standard error reaches nobody: what stops the run
    # before its window opens (a wrong option of a launcher included) is said
    # in a dialog too, and standard error
    # and the exit status stay those of a headless run.
    command -v tesseract >/dev/null || skip "tesseract is missing (scripts/setup.sh --for-tests installs it)"
    /usr/bin/python3 -c 'import mido' 2>/dev/null || skip "python3-mido is missing (scripts/setup.sh --for-tests installs it)"
    /usr/bin/python3 - "$work/sharp.mid" <<'PY'
import sys, mido
melody = mido.MidiFile()
track = mido.MidiTrack()
melody.tracks.append(track)
for note in [72] * 8 + [73]:  # C#5, a black key, at note 9
    track.append(mido.Message("note_on", note=note, velocity=64, time=0))
    track.append(mido.Message("note_off", note=note, velocity=0, time=melody.ticks_per_beat))
melody.save(sys.argv[1])
PY
    start_display
    unset CANTORIVELLE_NO_DIALOGS
    cd "$work"
    # options | words the dialog shows
    while IFS='|' read -r options words; do
      XDG_DATA_HOME="$work/empty" "$program" --headless $options </dev/null 2>"$work/headless-err" && expected_status=0 \
        || expected_status=$?
      XDG_DATA_HOME="$work/empty" "$program" $options </dev/null >"$work/out" 2>"$work/err" &
      app_pid=$!
      window=
      await_dialog 10
      [[ -z "$dialog_parent" ]] || fail "$options: a dialog over a window that should not be there"
      text=$(dialog_text)
      [[ "$text" == *"$words"* ]] || fail "$options: the dialog says '$text', not '$words'"
      kill -0 "$app_pid" 2>/dev/null || fail "$options: the program did not wait for the dialog"
      dismiss_dialog
      wait_exit 10
      [[ "$status" == "$expected_status" && "$status" != 0 ]] || fail "$options: exit status $status, not $expected_status"
      cmp -s "$work/err" "$work/headless-err" || fail "$options: standard error '$(cat "$work/err")', not '$(cat "$work/headless-err")'"
      echo "$options: '$text'"
    done <<'CASES'
sharp.mid|does not fit
--continue|no melody is kept
--bogus|unknown option
--midi same.mid --wav same.mid|name the same file
CASES
    # With standard error a terminal, the message is there and no dialog waits.
    if command -v script >/dev/null; then
      XDG_DATA_HOME="$work/empty" timeout 10 script -qec "'$program' sharp.mid" /dev/null </dev/null >"$work/terminal" \
        && status=0 || status=$?
      [[ "$status" == 1 ]] || fail "in a terminal: exit status $status"
      grep -q "does not fit" "$work/terminal" || fail "in a terminal: $(cat "$work/terminal")"
    fi
    ;;
  midi-in-writes-notes)
    # A MIDI keyboard through a FIFO: C4, then E3 by running status with a
    # clock byte inside it and a system-exclusive message before it, a black
    # key; then the keyboard goes away, and the run goes on with the window's keys.
    mkfifo "$work/midi"
    start_display
    start_program --midi-in "$work/midi" --midi "$work/window.mid" --describe
    exec 4>"$work/midi"  # the keyboard comes once the program reads the FIFO (it does before its window opens)
    to_the_editor
    printf '\x90\x3c\x64\xf0\x7e\x01\xf7\x90\x34\xf8\x64\x3d\x64\x3c\x00' >&4
    wait_for_line err "MIDI key C#4 is a black key: the note box stays"
    wait_for_line out "note fixée" 2
    exec 4>&-
    wait_for_line err "went away"
    xdotool key --window "$window" 8 space s
    wait_exit 10
    [[ "$status" == 0 ]] || fail "exit status $status: $(cat "$work/err")"
    printf '%s' "22222222222 22222 8 s" | "$program" --headless --midi "$work/expected.mid" >/dev/null
    cmp -s "$work/expected.mid" "$work/window.mid" || fail "the MIDI keys wrote another melody"
    grep -qx "do dièse 3, touche noire : la note reste" "$work/out" || fail "the transcript: $(cat "$work/out")"
    # The notes heard, as the sound device reached each, then the end.
    [[ "$(grep -E '^note [0-9]+ sur|^fin$' "$work/out" | paste -sd '|')" == \
       "note 1 sur 3, do 3|note 2 sur 3, mi 2|note 3 sur 3, fa 2|fin" ]] || fail "playback told: $(cat "$work/out")"
    ;;
  ctrl-z-takes-back)
    # Three notes, two taken back, one brought back, then another note; the kept melody follows each step.
    start_display
    start_program --midi "$work/window.mid" --describe
    to_the_editor
    xdotool key --window "$window" 2 space 2 space 2 space
    wait_for_line out "note fixée" 3
    xdotool key --window "$window" ctrl+z
    wait_for_line out "note retirée, 2 notes écrites"
    xdotool key --window "$window" ctrl+z
    wait_for_line out "note retirée, 1 note écrite"
    xdotool key --window "$window" ctrl+shift+z
    wait_for_line out "note rétablie, 2 notes écrites"
    kept=$(ls "$XDG_DATA_HOME"/cantorivelle/melodies/*.mid)
    printf '%s' "2 2 q" | "$program" --headless --midi "$work/two.mid" >/dev/null
    for _ in $(seq 50); do cmp -s "$kept" "$work/two.mid" && break; sleep 0.1; done
    cmp -s "$kept" "$work/two.mid" || fail "the kept melody is not the two notes left"
    xdotool key --window "$window" 8 8 space q
    wait_exit 10
    [[ "$status" == 0 ]] || fail "exit status $status: $(cat "$work/err")"
    printf '%s' "2 2 88 q" | "$program" --headless --midi "$work/expected.mid" >/dev/null
    cmp -s "$work/expected.mid" "$work/window.mid" || fail "not the melody of the keys without those taken back"
    cmp -s "$kept" "$work/window.mid" || fail "the kept melody does not follow"
    ;;
  no-display)
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" </dev/null >"$work/out" 2>"$work/err" \
      && status=0 || status=$?
    [[ "$status" == 5 ]] || fail "exit status $status without a display"
    [[ "$(head -n1 "$work/err")" == "$no_display_line" ]] || fail "first line: $(cat "$work/err")"
    [[ "$(cat "$work/err")" == "$no_display_line" ]] || fail "more than the one line: $(cat "$work/err")"
    ;;
  display-lost|display-shut-down)
    # The X server goes away mid-run: killed, or shut down with the session
    # (its window manager's end first sends events about the root window's
    # properties, which the window is still reading when the server goes).
    # The run ends as at SIGTERM, its outputs complete.
    mkdir "$work/kept"
    start_display
    [[ "$case_name" == display-shut-down ]] && start_window_manager
    start_program --wav "$work/kept/melody.wav" --midi "$work/kept/melody.mid"
    begun_wait 1
    if [[ "$case_name" == display-shut-down ]]; then
      kill -TERM "$wm_pid" "$xvfb_pid"
    else
      kill -KILL "$xvfb_pid"
    fi
    wait_exit 5
    [[ "$status" == 0 ]] || fail "exit status $status when the display went away: $(cat "$work/err")"
    grep -q "the display went away" "$work/err" || fail "nothing said: $(cat "$work/err")"
    [[ -s "$work/kept/melody.wav" ]] || fail "no WAV file written"
    leftovers=$(ls -A "$work/kept" | grep -v '^melody\.wav$' || true)
    [[ -z "$leftovers" ]] || fail "left behind: $leftovers"
    ;;
  no-sound-card)
    # ALSA asked for a card that is not there: the program's one warning, and the window goes on.
    start_display
    export SDL_AUDIODRIVER=alsa AUDIODEV=hw:9
    start_program
    begun_wait 1  # the window's handlers are in place
    kill -TERM "$app_pid"
    wait_exit 5
    [[ "$status" == 0 ]] || fail "exit status $status without a sound card"
    [[ "$(wc -l <"$work/err")" == 1 ]] || fail "more than the one warning: $(cat "$work/err")"
    grep -q "^cantorivelle: warning: no sound (" "$work/err" || fail "no warning: $(cat "$work/err")"
    ;;
  broken-module)
    # A copy of the program beside a window module that is no library.
    cp "$program" "$work/cantorivelle"
    echo "not a library" >"$work/cantorivelle-window.so"
    start_display
    "$work/cantorivelle" </dev/null >"$work/out" 2>"$work/err" && status=0 || status=$?
    [[ "$status" == 5 ]] || fail "exit status $status with a broken module"
    [[ "$(head -n1 "$work/err")" == "$no_display_line" ]] || fail "first line: $(cat "$work/err")"
    grep -qF "cannot load the window module: $work/cantorivelle-window.so: " "$work/err" || fail "no loader's reason: $(cat "$work/err")"
    ;;
  window-libraries-only-in-the-window)
    # Runs without a window map none of the window's libraries; the window
    # does, beside one C++ runtime: the executable's own when it carries one,
    # else the shared one it needs.
    window_libraries='lib(SDL2|X11|xcb|wayland|pulse|asound|dbus|systemd|gcrypt)'
    for run in --version --help --headless; do
      LD_DEBUG=files "$program" "$run" </dev/null >/dev/null 2>"$work/loaded" || true
      grep -q "file=libc.so" "$work/loaded" || fail "the loader's trace shows nothing for $run"
      ! grep -E "file=$window_libraries" "$work/loaded" || fail "$run maps a window library"
    done
    # libpng and zlib only in a run that writes a picture, when the executable
    # loads them itself (it needs them as it is linked in a sanitizer's build).
    if ! readelf -d "$program" | grep -qE 'NEEDED.*lib(png|z)'; then
      LD_DEBUG=files "$program" --headless --wav "$work/run.wav" <<<"2 s" >/dev/null 2>"$work/loaded"
      ! grep -E "file=lib(png16|z)\.so" "$work/loaded" || fail "a run without a picture maps libpng or zlib"
      LD_DEBUG=files "$program" --headless --screenshot "$work/run.png" <<<"2 s" >/dev/null 2>"$work/loaded"
      grep -q "file=libpng16\.so" "$work/loaded" || fail "a run with a picture does not load libpng"
      [[ $(head -c 8 "$work/run.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
        fail "the picture is not a PNG file"
    fi
    start_display
    start_program
    grep -qE "/$window_libraries" /proc/"$app_pid"/maps || fail "the window maps no SDL"
    grep -q "/cantorivelle-window.so" /proc/"$app_pid"/maps || fail "the window module is not loaded"
    shared_runtimes=$({ grep -oE '/[^ ]*/libstdc\+\+\.so[^ ]*' /proc/"$app_pid"/maps || true; } | sort -u | wc -l)
    if readelf -d "$program" | grep 'NEEDED.*libstdc++' >/dev/null; then
      (( shared_runtimes == 1 )) || fail "the window maps $shared_runtimes shared C++ runtimes, not one"
    else
      (( shared_runtimes == 0 )) || fail "the window maps a shared C++ runtime beside the executable's own"
    fi
    ;;
  window-class)
    # The class names the desktop entry (CANTORIVELLE_APP_ID, from the build),
    # unless the user named another.
    [[ -n ${CANTORIVELLE_APP_ID:-} ]] || fail "CANTORIVELLE_APP_ID is not set"
    start_display
    for class in "$CANTORIVELLE_APP_ID" chosen.by.the.user; do
      [[ $class == "$CANTORIVELLE_APP_ID" ]] || export SDL_VIDEO_X11_WMCLASS=$class
      start_program
      wm_class=$(xprop -id "$window" WM_CLASS)  # set before the window is mapped
      [[ $wm_class == *"\"$class\"" ]] || fail "WM_CLASS is $wm_class, not $class"
      kill -TERM "$app_pid"
      wait_exit 5
    done
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
