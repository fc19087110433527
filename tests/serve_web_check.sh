#!/usr/bin/env bash
# scripts/serve-web.sh as its user meets it: the address it prints is already
# its own, and a port in use gives one line naming the port and how to choose
# another. It serves a stand-in page in a copy of the scripts.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ! -x /usr/bin/python3 ]]; then
  echo "skipped: /usr/bin/python3 is missing" >&2
  exit 77
fi
work=$(mktemp -d)
holder= server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null
  [[ -n $holder ]] && kill "$holder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/root/build-web"
cp -r "$source_root/scripts" "$work/root/"
echo "the page" > "$work/root/build-web/index.html"
fail() { echo "serve-web: $*" >&2; exit 1; }

# A port someone else holds.
exec {held}< <(exec /usr/bin/python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
sys.stdin.read()' </dev/zero)
holder=$!
read -r -t 10 port <&"$held" || fail "the port holder never started"
status=0
"$work/root/scripts/serve-web.sh" "$port" >"$work/out" 2>"$work/err" || status=$?
(( status == 1 )) || fail "a port in use gave status $status, not 1"
[[ ! -s $work/out ]] || fail "a port in use still printed: $(cat "$work/out")"
(( $(wc -l <"$work/err") == 1 )) || fail "a port in use gave more than one line: $(cat "$work/err")"
grep -q "port $port " "$work/err" || fail "the message does not name port $port: $(cat "$work/err")"
grep -q "serve-web.sh PORT" "$work/err" || fail "the message does not say how to choose a port: $(cat "$work/err")"

# A free port: once the address is printed, it answers with the page.
exec {shown}< <(exec "$work/root/scripts/serve-web.sh" 0 2>&1)
server=$!
read -r -t 10 line <&"$shown" || fail "no address was printed"
[[ $line =~ ^Cantorivelle:\ (http://127\.0\.0\.1:[0-9]+/)$ ]] || fail "unexpected first line: $line"
page=$(/usr/bin/python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=5).read().decode(), end="")' \
       "${BASH_REMATCH[1]}") || fail "the address printed did not answer"
[[ $page == "the page" ]] || fail "the address printed gave another page: $page"
echo "serve-web: a port in use refused in one line; the printed address answered at once"
