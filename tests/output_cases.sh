#!/usr/bin/env bash
# The files a run keeps, as a user and an attacker meet them: one case a
# run, each in a fresh folder. Cases that need root (mknod, mount, another
# user) exit 77, which ctest counts as skipped, with a message saying why.
# Usage: output_cases.sh PROGRAM CASE NO-UNNAMED-FILES-LIBRARY
set -euo pipefail
# The window's runs say their errors on standard error only, as a script wants, not in a dialog too.
export CANTORIVELLE_NO_DIALOGS=1
program=$(realpath "$1")
case_name=$2
no_unnamed_files=$(realpath "$3")
await_process_py=$(realpath "$(dirname "$0")/await_process.py")
work=$(mktemp -d)
trap 'cd /; rm -rf "$work"' EXIT
cd "$work" || exit 1
chmod 755 "$work"  # another user's runs come in too

fail() { echo "FAIL ($case_name): $*"; [[ -s err ]] && { echo "standard error:"; cat err; }; exit 1; }
skip() { echo "SKIP ($case_name): $*"; exit 77; }
needs_root() { (( EUID == 0 )) || skip "needs root to $1"; }
# A private mount namespace for a small tmpfs; a chroot, for one, has none to give.
needs_mount_namespace() { unshare -m true 2>/dev/null || skip "no private mount namespace here to mount a tmpfs in"; }

melody() { printf '22b n88 s'; }        # three notes, then play
full_score() { printf '%120s' ''; }     # 120 quarter notes, 20 s of sound

# run KEYS [OPTION]...: the program headless on these keys; sets $status,
# and its standard error is in ./err.
run() {
  "$program" --headless "${@:2}" < <(printf %s "$1") 2>err && status=0 || status=$?
}
expect_status() { [[ $status == "$1" ]] || fail "exit status $status, not $1"; }
expect_err() { grep -qF -- "$1" err || fail "standard error does not say: $1"; }
is_wav() { sox "$1" -n stat >/dev/null 2>&1 || fail "$1 is not a WAV file sox reads"; }
is_midi() { [[ $(head -c 4 "$1") == MThd ]] || fail "$1 is not a MIDI file"; }
is_png() { [[ $(head -c 4 "$1" | tail -c 3) == PNG ]] || fail "$1 is not a PNG file"; }
# only NAME...: the folder holds these names and nothing else (no temporary file).
only() {
  local expected actual
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(ls -A | { grep -v '^err$' || true; } | sort)
  [[ "$actual" == "$expected" ]] || fail "the folder holds [$(echo $actual)], not [$(echo $expected)]"
}
# start_waiting_run [OPTION]...: keys come from a FIFO kept open, so that the
# run waits for more until it is signalled; sets $pid.
start_waiting_run() {
  mkfifo keys
  "$program" --headless "$@" <keys 2>err &
  pid=$!
  exec 3>keys
  printf '22b n88 ' >&3  # notes, but no end
  await_input_taken "$pid"
}
# await_input_taken PID: until the run has its handlers and has read every key, waiting for more.
await_input_taken() {
  env -u LD_PRELOAD /usr/bin/python3 "$await_process_py" "$1" --catches INT --catches TERM --catches HUP \
    --blocked-on-input || fail "the run did not come to wait for keys"
}
end_waiting_run() {
  wait "$pid" && status=0 || status=$?
  exec 3>&-
  rm -f keys
}

case "$case_name" in
  new-files)
    # 0666 less the umask, complete and nothing else beside them.
    umask 027
    run "$(melody)" --wav a.wav --midi a.mid --screenshot a.png --musicxml a.musicxml
    expect_status 0
    is_wav a.wav; is_midi a.mid; is_png a.png
    grep -q "<score-partwise" a.musicxml || fail "a.musicxml is not a MusicXML score"
    [[ $(stat -c %a a.wav a.mid a.png a.musicxml | sort -u) == 640 ]] || fail "modes $(stat -c %a a.*), not 640"
    only a.wav a.mid a.png a.musicxml
    ;;
  each-folder-flushed-once)
    # Every file is flushed, and each folder once after the last of its files
    # is in place: four files in two folders take six flushes, not eight.
    command -v strace >/dev/null || skip "strace is not installed"
    mkdir notation
    echo old >a.png
    # LeakSanitizer cannot work under ptrace: this run alone goes without it.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -e trace=fsync -o trace \
      "$program" --headless --wav a.wav --screenshot a.png --midi notation/a.mid --musicxml notation/a.musicxml \
      < <(melody) 2>err && status=0 || status=$?
    expect_status 0
    is_wav a.wav; is_png a.png; is_midi notation/a.mid
    flushes=$(grep -c 'fsync(' trace)
    [[ $flushes == 6 ]] || fail "$flushes flushes, not 6: $(grep 'fsync(' trace | tr '\n' ' ')"
    ;;
  existing-file-keeps-its-mode)
    echo old >a.wav
    chmod 600 a.wav
    (( EUID == 0 )) && chown 65534:65534 a.wav  # root gives the new file the old one's owner too
    ln a.wav other-link.wav
    run "$(melody)" --wav a.wav
    expect_status 0
    is_wav a.wav
    [[ $(stat -c %a a.wav) == 600 ]] || fail "the replaced file is $(stat -c %a a.wav), not 600"
    if (( EUID == 0 )); then
      [[ $(stat -c %u:%g a.wav) == 65534:65534 ]] || fail "the replaced file belongs to $(stat -c %u:%g a.wav)"
    fi
    [[ $(cat other-link.wav) == old ]] || fail "another hard link to the old file changed"
    only a.wav other-link.wav
    ;;
  symlink-is-followed)
    mkdir target
    echo old >target/x.wav
    ln -s target/x.wav link.wav
    run "$(melody)" --wav link.wav
    expect_status 0
    [[ -L link.wav && $(readlink link.wav) == target/x.wav ]] || fail "the link was replaced"
    is_wav target/x.wav
    [[ $(ls -A target) == x.wav ]] || fail "target/ holds $(ls -A target)"
    ;;
  dangling-symlink-creates-its-target)
    mkdir target
    ln -s target/new.mid link.mid
    run "$(melody)" --midi link.mid
    expect_status 0
    [[ -L link.mid ]] || fail "the link was replaced"
    is_midi target/new.mid
    ;;
  fifo-is-written-into)
    mkfifo out.mid
    cat out.mid >got.mid &
    reader=$!
    run "$(melody)" --midi out.mid
    wait "$reader"
    expect_status 0
    [[ -p out.mid ]] || fail "the FIFO is gone"
    is_midi got.mid
    ;;
  standard-output)
    # A pipe gets the very bytes of the file; sox reads them as they come.
    run "$(melody)" --wav file.wav
    melody | "$program" --headless --wav - 2>err | cat >piped.wav || fail "--wav - failed"
    cmp -s file.wav piped.wav || fail "the piped WAV differs from the file"
    melody | "$program" --headless --wav - 2>err | sox -t wav - -n stat 2>stat || fail "sox cannot read the pipe"
    grep -q "Length (seconds): *0.50" stat || fail "sox heard $(grep Length stat)"
    melody | "$program" --headless --midi /dev/stdout 2>err | cat >piped.mid || fail "--midi /dev/stdout failed"
    is_midi piped.mid
    [[ -c /dev/null ]] || fail "/dev/null is no longer a device"
    run "$(melody)" --wav /dev/null --midi /dev/null --screenshot /dev/null
    expect_status 0
    [[ -c /dev/null ]] || fail "/dev/null is no longer a device"
    only file.wav piped.wav piped.mid stat
    ;;
  one-failure-costs-nothing-else)
    # /dev/full takes no byte: that output fails with the system's reason,
    # and the others are all in place.
    echo old >a.wav
    run "$(melody)" --wav a.wav --midi /dev/full --screenshot a.png
    expect_status 1
    expect_err "cannot write /dev/full: No space left on device"
    is_wav a.wav; is_png a.png
    only a.wav a.png
    ;;
  refused-before-the-run)
    # Each of these is a usage error, found before any key is read.
    touch existing
    ln existing hard-link
    ln -s existing soft-link
    check_refused() {
      local says=$1
      shift
      run "" "$@"
      expect_status 2
      expect_err "$says"
    }
    check_refused "--wav has an empty path" --wav ''
    check_refused "--wav and --midi name the same file" --wav same --midi ./same
    check_refused "--wav and --screenshot name the same file" --wav existing --screenshot hard-link
    check_refused "--midi and --musicxml name the same file" --midi soft-link --musicxml "$work/existing"
    check_refused "--wav and --midi both ask for standard output" --wav - --midi -
    only existing hard-link soft-link
    [[ ! -s existing ]] || fail "the existing file was written"
    ;;
  unwritable-folder)
    mkdir locked
    chmod 555 locked
    as_user=()
    if (( EUID == 0 )); then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
    melody | "${as_user[@]}" "$program" --headless --wav locked/a.wav 2>err && status=0 || status=$?
    expect_status 1
    expect_err "cannot write locked/a.wav: its folder locked cannot be written (Permission denied)"
    [[ -z $(ls -A locked) ]] || fail "locked/ holds $(ls -A locked)"
    ;;
  full-file-system)
    needs_root "mount a small tmpfs"
    needs_mount_namespace
    # The WAV does not fit; the others still do, and the old WAV stays.
    mkdir disk
    unshare -m bash -c '
      mount -t tmpfs -o size=256k tmpfs disk 2>/dev/null || exit 77
      echo old >disk/a.wav
      printf "%120s" "" | "$0" --headless --wav disk/a.wav --midi disk/a.mid --screenshot disk/a.png 2>err
      echo $? >status
      ls -A disk >listing
      cp disk/a.wav old.wav; cp disk/a.mid disk/a.png . 2>/dev/null
      umount disk' "$program" || { (( $? != 77 )) || skip "tmpfs cannot be mounted here"; }
    status=$(cat status)
    expect_status 1
    expect_err "cannot write disk/a.wav: No space left on device"
    [[ $(cat old.wav) == old ]] || fail "the old WAV was lost"
    is_midi a.mid; is_png a.png
    [[ $(sort listing | tr '\n' ' ') == "a.mid a.png a.wav " ]] || fail "the disk holds $(cat listing)"
    ;;
  killed-run-leaves-nothing)
    # kill -9 at any time: the old file as it was, no new or temporary file.
    echo old >old.wav
    start_waiting_run --wav old.wav --midi new.mid --screenshot new.png
    kill -KILL "$pid"
    end_waiting_run
    [[ $(cat old.wav) == old ]] || fail "the old WAV changed"
    only old.wav
    ;;
  hang-up-completes-the-outputs)
    for signal in HUP TERM INT; do
      start_waiting_run --wav "$signal.wav" --midi "$signal.mid"
      kill -"$signal" "$pid"
      end_waiting_run
      expect_status 0
      is_wav "$signal.wav"; is_midi "$signal.mid"
    done
    only HUP.wav HUP.mid TERM.wav TERM.mid INT.wav INT.mid
    ;;
  broken-pipe-and-size-limit)
    # An ordinary write error, no signal: the message says why.
    { full_score | "$program" --headless --wav - 2>err | head -c 100 >/dev/null; status=${PIPESTATUS[1]}; } || true
    expect_status 1
    expect_err "cannot write -: Broken pipe"
    echo old >limited.wav
    (ulimit -f 100; full_score | "$program" --headless --wav limited.wav --midi limited.mid 2>err) \
      && status=0 || status=$?
    expect_status 1
    expect_err "cannot write limited.wav: File too large"
    [[ $(cat limited.wav) == old ]] || fail "the old WAV was lost"
    is_midi limited.mid
    only limited.wav limited.mid
    ;;
  longest-name)
    name=$(printf 'n%.0s' $(seq 251)).wav
    echo old >"$name"
    run "$(melody)" --wav "$name"
    expect_status 0
    is_wav "$name"
    only "$name"
    ;;
  sticky-folder)
    needs_root "act as another user"
    mkdir -m 1777 sticky
    echo old >sticky/theirs.wav
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # Another user's file is refused at start, before anything is typed.
    melody | "${as_nobody[@]}" "$program" --headless --wav sticky/theirs.wav 2>err && status=0 || status=$?
    expect_status 1
    expect_err "only its owner may replace it"
    # One that appears during the run: the finished file is kept beside it.
    mkfifo keys
    "${as_nobody[@]}" "$program" --headless --wav sticky/late.wav <keys 2>err &
    pid=$!
    exec 3>keys
    printf '22b n88 ' >&3
    await_input_taken "$pid"
    echo old >sticky/late.wav
    exec 3>&-
    wait "$pid" && status=0 || status=$?
    expect_status 1
    expect_err "the new file is kept as sticky/late-new.wav"
    [[ $(cat sticky/late.wav) == old && $(cat sticky/theirs.wav) == old ]] || fail "another user's file changed"
    is_wav sticky/late-new.wav
    [[ $(ls -A sticky | sort | tr '\n' ' ') == "late-new.wav late.wav theirs.wav " ]] || fail "sticky/ holds $(ls -A sticky)"
    ;;
  immutable-old-file)
    needs_root "make a file immutable"
    echo old >a.wav
    chattr +i a.wav 2>/dev/null || skip "this file system has no immutable files"
    run "$(melody)" --wav a.wav
    chattr -i a.wav
    expect_status 1
    expect_err "cannot write a.wav: it is immutable or append-only (chattr), so it cannot be replaced"
    [[ $(cat a.wav) == old ]] || fail "the old file changed"
    only a.wav
    ;;
  device-node)
    needs_root "make a device node"
    mknod null c 1 3 2>/dev/null || skip "mknod is not allowed here"
    echo probe >null 2>/dev/null || skip "device nodes do not work on this file system"
    run "$(melody)" --wav null --midi null --screenshot ./null
    expect_status 0
    [[ -c null ]] || fail "the device node was replaced"
    ;;
  closed-standard-descriptors)
    # No output file may take descriptor 0, 1 or 2: notices go nowhere, and
    # the keys end at once.
    "$program" --headless --wav a.wav --midi a.mid <&- 2>&- && status=0 || status=$?
    expect_status 0
    is_wav a.wav
    [[ ! -e a.mid ]] || fail "a MIDI file without a note"
    # A closed standard output takes no output: an error, the others written.
    melody | "$program" --headless --midi - --wav b.wav >&- 2>err && status=0 || status=$?
    expect_status 1
    expect_err "cannot write -: standard output is closed"
    is_wav b.wav
    only a.wav b.wav
    ;;
  named-temporary-files)
    # Where unnamed files cannot be had, a hidden one is used, and it goes
    # on every end the program sees.
    preload=$(ldd "$program" | awk '/libasan|libubsan/ {printf "%s:", $3}')$no_unnamed_files
    export LD_PRELOAD=$preload
    echo old >old.wav
    run "$(melody)" --wav old.wav --midi new.mid
    expect_status 0
    is_wav old.wav; is_midi new.mid
    start_waiting_run --wav term.wav
    [[ -n $(ls -A | grep '^\.term\.wav\.') ]] || fail "no hidden temporary file while the WAV is made"
    kill -TERM "$pid"
    end_waiting_run
    expect_status 0
    is_wav term.wav
    start_waiting_run --wav quit.wav
    kill -QUIT "$pid"
    end_waiting_run
    expect_status 131
    unset LD_PRELOAD
    only old.wav new.mid term.wav
    ;;
  window-full-file-system)
    needs_root "mount a small tmpfs"
    needs_mount_namespace
    command -v xvfb-run >/dev/null || skip "xvfb-run is missing (scripts/setup.sh --for-tests installs it)"
    # In the window too, a WAV that does not fit is an ordinary error: no
    # abort, the other outputs in place.
    mkdir disk
    melody >keys
    SDL_AUDIODRIVER=dummy unshare -m bash -c '
      mount -t tmpfs -o size=32k tmpfs disk 2>/dev/null || exit 77
      xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" --wav disk/a.wav --midi disk/a.mid <keys 2>err
      echo $? >status
      ls -A disk >listing
      cp disk/a.mid . 2>/dev/null
      umount disk' "$program" || { (( $? != 77 )) || skip "tmpfs cannot be mounted here"; }
    status=$(cat status)
    expect_status 1
    expect_err "cannot write disk/a.wav: No space left on device"
    grep -q "terminate called" err && fail "the window aborted"
    is_midi a.mid
    [[ $(cat listing) == a.mid ]] || fail "the disk holds $(cat listing)"
    ;;
  window-hang-up)
    command -v xvfb-run >/dev/null || skip "xvfb-run is missing (scripts/setup.sh --for-tests installs it)"
    # A hang-up ends the window as SIGTERM does, with its outputs complete.
    echo old >a.wav
    # The window announces its first timed wait once its own handlers are in place.
    SDL_AUDIODRIVER=dummy CANTORIVELLE_WAIT_LOG=waits xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
      "$0" --wav a.wav --screenshot a.png </dev/null 2>err &
      pid=$!
      for _ in $(seq 500); do [[ -s waits ]] && break; sleep 0.02; done
      kill -HUP $pid
      wait $pid
      echo $? >status' "$program"
    status=$(cat status)
    expect_status 0
    is_png a.png
    [[ $(head -c 4 a.wav) == RIFF ]] || fail "a.wav was not replaced by a WAV file"
    only a.wav a.png status waits
    ;;
  stream-names-are-the-stream)
    # A name of one of the program's own descriptors is the stream itself, as
    # "-" is, however it is spelled: what the shell already wrote there stays,
    # and the file follows it. So is a file that is already one of the
    # standard streams.
    ln -s /dev/stdout to-stdout
    ln -s /dev/stderr to-stderr
    # OPTION NAME STREAM: STREAM is where the shell appends, out or err.
    while read -r option name stream; do
      echo line >log
      if [[ $stream == out ]]; then
        melody | "$program" --headless "$option" "$name" >>log 2>err && status=0 || status=$?
      else
        melody | "$program" --headless "$option" "$name" 2>>log && status=0 || status=$?
      fi
      expect_status 0
      [[ $(head -n 1 log) == line ]] || fail "$option $name lost the line already in the log"
      case $option in
        --midi) [[ $(tail -c +6 log | head -c 4) == MThd ]] ;;
        --screenshot) [[ $(tail -c +6 log | head -c 4 | tail -c 3) == PNG ]] ;;
      esac || fail "$option $name did not append its file to the log"
    done <<'CASES'
--midi /dev/stdout out
--midi /dev/fd/1 out
--midi /proc/self/fd/1 out
--midi //dev/stdout out
--midi /dev/./stdout out
--midi /dev/../dev/stdout out
--midi /proc/self/fd//1 out
--midi /proc/self/./fd/1 out
--midi /proc/thread-self/fd/1 out
--midi to-stdout out
--midi log out
--midi ./log out
--screenshot /dev/stderr err
--screenshot //dev/stderr err
--midi to-stderr err
--midi log err
CASES
    echo line >log
    melody | "$program" --headless --musicxml /dev/fd/7 7>>log 2>err || fail "--musicxml /dev/fd/7 failed"
    grep -q "<score-partwise" log && [[ $(head -n 1 log) == line ]] || fail "--musicxml /dev/fd/7 did not append to the log"
    # Two names of one stream are one output.
    echo line >log
    run "$(melody)" --midi /dev/stdout --wav //dev/./stdout >>log
    expect_status 2
    expect_err "--wav and --midi name the same file"
    # A descriptor that cannot take the file is found out at start.
    run "$(melody)" --midi /dev/stdin --wav a.wav
    expect_status 1
    expect_err "cannot write /dev/stdin: it is open only for reading"
    run "$(melody)" --midi /dev/fd/9
    expect_status 1
    expect_err "cannot write /dev/fd/9: Bad file descriptor"
    rm -f log to-stdout to-stderr
    only
    ;;
  option-is-no-file-name)
    # A forgotten file name would take the next option as the name.
    for option in --headless --notes=3 --wav; do
      "$program" --midi "$option" </dev/null 2>err && status=0 || status=$?
      expect_status 2
      expect_err "--midi needs a file name, not the option $option"
    done
    only
    run "$(melody)" --midi ./--headless
    expect_status 0
    is_midi ./--headless
    ;;
  acl-and-attributes-are-kept)
    command -v setfacl >/dev/null && command -v setfattr >/dev/null || skip "setfacl or setfattr is missing (packages acl, attr)"
    echo old >a.wav
    chmod 640 a.wav
    setfacl -m u:65534:rw a.wav 2>/dev/null || skip "this file system has no ACLs"
    setfattr -n user.origin -v "kept here" a.wav 2>/dev/null || skip "this file system has no user attributes"
    getfacl a.wav >acl.before 2>/dev/null
    run "$(melody)" --wav a.wav
    expect_status 0
    is_wav a.wav
    # The group keeps r--: the mask (rw-) never becomes its access.
    getfacl a.wav 2>/dev/null | diff acl.before - >acl.diff || fail "the ACL changed: $(cat acl.diff)"
    [[ $(getfattr --only-values -n user.origin a.wav 2>/dev/null) == "kept here" ]] || fail "user.origin was lost"
    rm -f acl.before acl.diff
    only a.wav
    ;;
  read-only-file)
    # Refused at start as shell redirection refuses it; root may replace it.
    mkdir -m 777 shared
    echo old >shared/prot.mid
    chmod 444 shared/prot.mid
    as_user=()
    if (( EUID == 0 )); then
      chown 65534:65534 shared/prot.mid
      as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    melody | "${as_user[@]}" "$program" --headless --midi shared/prot.mid --wav shared/a.wav 2>err \
      && status=0 || status=$?
    expect_status 1
    expect_err "cannot write shared/prot.mid: it is read-only"
    [[ $(cat shared/prot.mid) == old ]] || fail "the read-only file changed"
    [[ $(ls -A shared) == prot.mid ]] || fail "shared/ holds $(ls -A shared)"
    if (( EUID == 0 )); then
      run "$(melody)" --midi shared/prot.mid
      expect_status 0
      is_midi shared/prot.mid
      [[ $(stat -c %a:%u shared/prot.mid) == 444:65534 ]] || fail "root's replacement is $(stat -c %a:%u shared/prot.mid)"
    fi
    ;;
  fifo-without-reader-at-sigterm)
    # SIGTERM while a FIFO waits for its reader ends the run as it does
    # elsewhere: status 0, the FIFO named, the other outputs made.
    [[ -r /proc/self/wchan ]] || skip "this kernel does not show where a process waits (/proc/PID/wchan)"
    mkfifo out.wav
    "$program" --headless --wav out.wav --screenshot a.png < <(melody) 2>err &
    pid=$!
    deadline=$((SECONDS + 10))
    # The kernel's name for the wait of a FIFO opened without its other end.
    until [[ $(cat /proc/$pid/wchan 2>/dev/null) == wait_for_partner ]]; do
      (( SECONDS < deadline )) || { kill -KILL "$pid"; fail "the run never waited for the FIFO's reader"; }
      [[ -d /proc/$pid ]] || fail "the run ended before the FIFO had a reader"
      sleep 0.02
    done
    kill -TERM "$pid"
    wait "$pid" && status=0 || status=$?
    expect_status 0
    expect_err "out.wav: the program was ended while this FIFO waited for its reader"
    is_png a.png
    [[ -p out.wav ]] || fail "the FIFO is gone"
    only out.wav a.png
    ;;
  keys-end-before-s)
    # The end of standard input quits as q does, and says so; q and s do not.
    run '22b n88 ' --wav a.wav
    expect_status 0
    expect_err "the keys ended before s: nothing was played"
    is_wav a.wav
    for keys in '22b n88 q' '22b n88 s'; do
      run "$keys" --wav b.wav
      expect_status 0
      [[ ! -s err ]] || fail "'$keys' ended with a notice: $(cat err)"
    done
    ;;
  control-characters-in-paths)
    # One message stays one line, and shows the name as the shell takes it.
    run "$(melody)" --midi "$(printf 'no\nsuch')/a.mid"
    expect_status 1
    expect_err "cannot write \$'no\\nsuch/a.mid': No such file or directory"
    [[ $(wc -l <err) == 1 ]] || fail "the message takes $(wc -l <err) lines"
    "$program" --headless --open a.mid --notes 99999999999 </dev/null 2>err && status=0 || status=$?
    expect_status 2
    expect_err "N is too large"
    ;;
  window-fifo-without-reader-at-sigterm)
    command -v xvfb-run >/dev/null || skip "xvfb-run is missing (scripts/setup.sh --for-tests installs it)"
    # In the window too: the FIFO is given up, the window ends as at SIGTERM.
    [[ -r /proc/self/wchan ]] || skip "this kernel does not show where a process waits (/proc/PID/wchan)"
    mkfifo out.wav
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
      "$0" --wav out.wav --screenshot a.png </dev/null 2>err &
      pid=$!
      deadline=$((SECONDS + 10))
      until [[ $(cat /proc/$pid/wchan 2>/dev/null) == wait_for_partner ]]; do
        (( SECONDS < deadline )) && [[ -d /proc/$pid ]] || { kill -KILL $pid; echo never-waited >status; exit; }
        sleep 0.02
      done
      kill -TERM $pid
      wait $pid
      echo $? >status' "$program"
    status=$(cat status)
    [[ $status != never-waited ]] || fail "the run never waited for the FIFO's reader"
    expect_status 0
    expect_err "out.wav: the program was ended while this FIFO waited for its reader"
    is_png a.png
    only out.wav a.png status
    ;;
  window-keys-end-before-s)
    command -v xvfb-run >/dev/null || skip "xvfb-run is missing (scripts/setup.sh --for-tests installs it)"
    # Keys piped into the window end as they do headless, and say so; s does
    # not. Both windows at once on one display: each waits out the start-up screens.
    printf '22b n88 ' >ended.keys
    printf '22b n88 s' >played.keys
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
      for run_name in ended played; do
        "$0" --wav "$run_name.wav" <"$run_name.keys" 2>"$run_name.err" &
        pids+=($!)
      done
      wait "${pids[0]}"; echo $? >ended.status
      wait "${pids[1]}"; echo $? >played.status' "$program"
    for run_name in ended played; do
      status=$(cat "$run_name.status")
      cp "$run_name.err" err
      expect_status 0
      is_wav "$run_name.wav"
    done
    cp ended.err err
    expect_err "the keys ended before s: nothing was played"
    grep -q "nothing was played" played.err && fail "s ended with the notice: $(cat played.err)"
    rm -f ./*.keys ./*.err ./*.status
    only ended.wav played.wav
    ;;
  *)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
