#!/usr/bin/env bash
# Serves the page that scripts/build-web.sh built, on this machine only.
# Usage: scripts/serve-web.sh [PORT]   (default 8000; 0 takes any free port)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" ]]; then
  sed -n '2,3p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
port=${1:-8000}
if [[ ! $port =~ ^[0-9]+$ ]] || (( 10#$port > 65535 )); then
  echo "serve-web: '$port' is not a port number (--help tells more)" >&2
  exit 2
fi
if [[ ! -f build-web/index.html ]]; then
  echo "serve-web: no page yet; build it with scripts/build-web.sh" >&2
  exit 1
fi
exec /usr/bin/python3 scripts/lib/serve_page.py build-web "$port"
