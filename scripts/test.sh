#!/usr/bin/env bash
# Sets everything up, builds, and runs every test, phase by phase.
# A phase is a function phase_NAME, listed in `phases` with its header.
set -euo pipefail
export CANTORIVELLE_RUN_BY=${CANTORIVELLE_RUN_BY:-scripts/test.sh}  # the script that messages about missing packages name
cd "$(dirname "$0")/.."
jobs=$(nproc)
export PYTHONDONTWRITEBYTECODE=1  # no __pycache__ in the checkout

phases=(suite warnings package sanitizers threads fuzz valgrind web)
declare -A headers=(
  [suite]="the test suite (build/)"
  [warnings]="builds with every warning an error, under gcc and clang"
  [package]="the Debian package, checked by lintian, desktop-file-validate, appstreamcli, man, librsvg and bash-completion, installed by apt, here and on a fresh minimal Debian"
  [sanitizers]="the test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  [threads]="the window's tests under ThreadSanitizer (clang), the real window under Xvfb"
  [fuzz]="libFuzzer: 10 s over the whole program, the MIDI reader of --open, the font reader and the MIDI keyboard's stream, new inputs merged into their corpora"
  [valgrind]="a full headless run under valgrind memcheck"
  [web]="the page's JavaScript checked by ESLint, the page built with emscripten and tested in a headless Chromium"
)

usage() {
  cat <<EOF
Usage: scripts/test.sh [OPTION]...
Installs what the tests need (scripts/setup.sh --for-tests), builds, and runs
every phase of the tests in order, stopping at the first that fails. A phase
run alone installs only what it uses (scripts/setup.sh --for PHASE).

  --quick        the test suite only, without the notation programs
                 (MuseScore, LilyPond: their tests skip unless installed)
  --phase NAME   run only this phase (may be given more than once)
  --list         list the phases
  --help         show this help

Phases:
$(for phase in "${phases[@]}"; do printf '  %-12s %s\n' "$phase" "${headers[$phase]}"; done)
EOF
}

# needs GROUP [--no-build]: what the phase uses, installed before it runs.
needs() { scripts/setup.sh --for "$@"; }

phase_suite() {
  needs "$suite_group"
  ctest --test-dir build --output-on-failure -j "$jobs"
}

# The package built by the warnings phase, which the package phase checks.
werror_deb=

phase_warnings() {
  needs warnings --no-build
  # gcc as the package builds it: the package's own build, with every
  # warning an error and the tests and benchmarks compiled too. clang as
  # developers build.
  echo "-- gcc: the Debian package's build (scripts/package.sh --werror)"
  werror_deb=$(scripts/package.sh --werror | tail -n 1)
  echo "-- clang, RelWithDebInfo"
  CC=clang CXX=clang++ cmake -S . -B build-werror-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCANTORIVELLE_WERROR=ON -DCANTORIVELLE_BENCHMARKS=ON >/dev/null
  cmake --build build-werror-clang -j "$jobs" >/dev/null
  echo "no warning under gcc or clang"
}

phase_package() {
  local deb=$werror_deb install=()
  needs package --no-build
  if [[ -n $deb ]]; then
    echo "-- the package built by the warnings phase: $deb"
  else
    deb=$(scripts/package.sh | tail -n 1)
  fi
  (( EUID == 0 )) && install=(--install)  # CI's fresh machine: apt installs it, then removes it
  tests/package_check.sh "${install[@]}" "$deb"
  echo "-- on a fresh minimal Debian (build-debian/ keeps it)"
  local status=0
  tests/fresh_debian_install.sh "$deb" "$PWD/build-debian" || status=$?
  (( status == 0 || status == 77 )) || return 1
}

phase_sanitizers() {
  needs sanitizers --no-build
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_SANITIZE=ON >/dev/null
  cmake --build build-sanitize -j "$jobs" >/dev/null
  # Whole stacks on allocation (fast_unwind_on_malloc=0): the libraries have no frame pointers, and
  # tests/lsan.supp names their functions.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}

phase_threads() {
  needs threads --no-build
  # The window runs the program on the main thread and the speaker on SDL's
  # audio thread: every test that drives src/hosts/sdl, under ThreadSanitizer.
  local tsan=-fsanitize=thread reports=$PWD/build-threads/tsan-report
  CC=clang CXX=clang++ cmake -S . -B build-threads -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=$tsan \
    -DCMAKE_CXX_FLAGS=$tsan -DCMAKE_EXE_LINKER_FLAGS=$tsan -DCMAKE_MODULE_LINKER_FLAGS=$tsan >/dev/null
  cmake --build build-threads -j "$jobs" >/dev/null
  rm -f "$reports".*
  # Reports go to files: the window's tests keep the program's standard error to themselves.
  # Xlib takes its display lock in code not built for ThreadSanitizer, which then sees
  # releases without their taking and locks it thinks still held: no mutex checks, races only.
  TSAN_OPTIONS=log_path="$reports":report_mutex_bugs=0:detect_deadlocks=0 \
    ctest --test-dir build-threads --output-on-failure -j "$jobs" \
    -R '^(window\.|kept\.|output\.window-|SdlHostTest\.|LostSamples\.|PacedSpeaker|SdlKeymap\.|SharpScaling\.)'
  if compgen -G "$reports.*" >/dev/null; then
    cat "$reports".*
    echo "FAIL: ThreadSanitizer reported the above"
    return 1
  fi
  echo "ThreadSanitizer: no report"
}

# One libFuzzer target, run on a copy of its corpus, whose new inputs that
# reach code the corpus did not are then merged into it (libFuzzer's -merge=1,
# files named by their content): run_fuzzer TARGET CORPUS SECONDS MAX_LEN
run_fuzzer() {
  local target=$1 seeds=$2 total=$3 max_len=$4
  local corpus log=build-fuzz/$target.log
  corpus=$(mktemp -d)
  cp "$seeds"/* "$corpus/"
  (cd build-fuzz && exec "./$target" -fork="$jobs" -max_total_time="$total" -max_len="$max_len" \
     -print_final_stats=1 "$corpus" >"$target.log" 2>&1) &
  local fuzzer=$! seconds=0 status=0
  # libFuzzer reports into its log; show where it stands every 5 s.
  while kill -0 "$fuzzer" 2>/dev/null; do
    sleep 1
    if (( ++seconds % 5 == 0 )); then
      echo "$target, ${seconds} s: $(grep -E '^#[0-9]+: cov' "$log" | tail -n 1 |
        sed -E 's/^#([0-9]+): cov: ([0-9]+).*exec\/s ([0-9]+).*crash: ([0-9/]+).*/\1 inputs, \2 edges covered, \3 inputs a second, \4 ooms\/timeouts\/crashes/')"
    fi
  done
  wait "$fuzzer" || status=$?
  if (( status )); then
    rm -rf "$corpus"
    tail -n 60 "$log"
    echo "FAIL: the fuzzer found a fault in $target (exit status $status; log: $log)"
    return 1
  fi
  grep -E "INFO: fuzzed for|exec/s" "$log" | tail -n 2
  local before after
  before=$(find "$seeds" -type f | wc -l)
  build-fuzz/"$target" -merge=1 -max_len="$max_len" "$seeds" "$corpus" >"build-fuzz/$target.merge.log" 2>&1 ||
    { rm -rf "$corpus"; tail -n 20 "build-fuzz/$target.merge.log"; echo "FAIL: merging into $seeds"; return 1; }
  after=$(find "$seeds" -type f | wc -l)
  rm -rf "$corpus"
  echo "$target: $((after - before)) new inputs merged into $seeds ($after in all)"
}

# Each target's coverage levels off within a few seconds; the long runs are
# bench/run.sh's.
phase_fuzz() {
  needs fuzz --no-build
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_FUZZ=ON \
    -DCANTORIVELLE_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_program fuzz_midi_reader fuzz_font fuzz_midi_stream \
    fuzz_melody_link >/dev/null
  run_fuzzer fuzz_program tests/fuzz/corpus 10 1024
  run_fuzzer fuzz_midi_reader tests/fuzz/midi_corpus 10 4096
  run_fuzzer fuzz_font tests/fuzz/font-corpus 10 8192
  run_fuzzer fuzz_midi_stream tests/fuzz/midi-stream-corpus 10 512
  run_fuzzer fuzz_melody_link tests/fuzz/link-corpus 10 512
}

phase_valgrind() {
  local work
  needs valgrind
  work=$(mktemp -d)
  printf '%120s' '' | valgrind -q --error-exitcode=1 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    build/cantorivelle --headless --wav "$work/full.wav" --screenshot "$work/full.png"
  rm -rf "$work"
  echo "valgrind: no errors, no leaks"
}

phase_web() {
  needs web
  scripts/lint-web.sh
  scripts/build-web.sh
  /usr/bin/python3 tests/web_e2e.py build/cantorivelle build-web
}

selected=() suite_group=suite
while (( $# )); do
  case "$1" in
    --quick) selected+=(suite); suite_group=quick ;;
    --phase)
      [[ -n "${2:-}" && -n "${headers[${2:-}]+known}" ]] || {
        echo "scripts/test.sh: --phase needs one of: ${phases[*]}" >&2; exit 2; }
      selected+=("$2"); shift ;;
    --list) printf '%s\n' "${phases[@]}"; exit 0 ;;
    --help) usage; exit 0 ;;
    *) echo "scripts/test.sh: unknown option '$1'" >&2; echo "Try scripts/test.sh --help" >&2; exit 2 ;;
  esac
  shift
done
everything=0
(( ${#selected[@]} )) || { selected=("${phases[@]}"); everything=1; }
mapfile -t selected < <(printf '%s\n' "${selected[@]}" | awk '!seen[$0]++')

# Every phase: everything is installed first, as on CI's fresh machine.
if (( everything )); then
  echo "== set-up: scripts/setup.sh --for-tests"
  scripts/setup.sh --for-tests
fi
count=0
for phase in "${phases[@]}"; do
  [[ " ${selected[*]} " == *" $phase "* ]] || continue
  started=$SECONDS
  echo
  echo "== [$((++count))/${#selected[@]}] $phase: ${headers[$phase]}"
  "phase_$phase"
  echo "-- $phase passed in $((SECONDS - started)) s"
done
echo
echo "== every phase passed"
