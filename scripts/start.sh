#!/usr/bin/env bash
# Installs what the program needs, builds it (without the tests) in
# build-start/, then starts Cantorivelle in its window. Options are passed
# on (for instance --wav melody.wav); file names are taken from the folder
# you call it from.
set -euo pipefail
export CANTORIVELLE_RUN_BY=${CANTORIVELLE_RUN_BY:-scripts/start.sh}  # the script that messages about missing packages name
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --for-program --no-build
echo "Building Cantorivelle in $root/build-start"
cmake -S "$root" -B "$root/build-start" -DCMAKE_BUILD_TYPE=Release -DCANTORIVELLE_TESTS=OFF >/dev/null
cmake --build "$root/build-start" -j "$(nproc)" >/dev/null
exec "$root/build-start/cantorivelle" "$@"
