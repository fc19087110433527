#!/usr/bin/env bash
# The robustness checks: every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a minute of fuzzing the whole program with
# libFuzzer, and a full headless run under valgrind's memcheck.
# Expects what scripts/setup.sh --for-tests installs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== a minute of fuzzing"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_FUZZ=ON \
  -DCANTORIVELLE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_program
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/corpus/* "$corpus/"
(cd build-fuzz && ./fuzz_program -fork="$jobs" -max_total_time=60 -max_len=1024 -print_final_stats=1 \
   "$corpus" >fuzz.log 2>&1) || { tail -n 60 build-fuzz/fuzz.log; echo "FAIL: the fuzzer found a fault"; exit 1; }
grep -E "INFO: fuzzed for|exec/s" build-fuzz/fuzz.log | tail -n 2

echo "== a full headless run under valgrind memcheck"
printf '%120s' '' | valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
  --errors-for-leak-kinds=definite,indirect,possible build/cantorivelle --headless --wav "$corpus/full.wav" \
  --screenshot "$corpus/full.png"
echo "valgrind: no errors, no leaks"
