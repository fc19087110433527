#!/usr/bin/env bash
# A leak through SDL is reported: the suppressions hide no more than the
# libraries' own allocations. Usage: leak_check.sh LOST-SURFACE-PROGRAM
set -uo pipefail
[[ -n "${LSAN_OPTIONS:-}" ]] || { echo "SKIP: LSAN_OPTIONS unset (scripts/test.sh --phase sanitizers sets it)"; exit 77; }
report=$(ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 "$1" 2>&1)
status=$?
fail() { echo "FAIL: $*"; echo "$report"; exit 1; }
(( status != 0 )) || fail "exit status 0: the lost surface was not reported"
grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$report" || fail "no leak report"
grep -q "in main .*lost_surface.c" <<<"$report" || fail "the report does not point at the lost surface"
[[ $(grep -c "^Direct leak" <<<"$report") == 1 ]] || fail "more than the lost surface reported"
echo "the lost surface is reported, and nothing else"
