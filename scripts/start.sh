#!/usr/bin/env bash
# Sets everything up, then starts Cantorivelle in its window. Options are
# passed on (for instance --wav melody.wav).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/cantorivelle "$@"
