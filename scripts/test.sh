#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the suite, then the same
# suite under the sanitizers, a minute of fuzzing and a run under valgrind.
# Usage: scripts/test.sh [--quick]   (--quick: the suite only)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --for-tests
ctest --test-dir build --output-on-failure -j "$(nproc)"
if [[ "${1:-}" != "--quick" ]]; then
  scripts/check_robustness.sh
fi
